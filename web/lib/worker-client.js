// worker-client.js - calls into worker.js as promises: call(op, fields,
// onProgress) posts one request and settles with its answer; a worker that
// cannot start (its module failed to load) fails every call with words
// that say so, never only in the console.
export class WorkerClient {
  constructor(url) {
    this.worker = new Worker(url, { type: 'module' });
    this.pending = new Map();
    this.nextId = 1;
    this.failure = null;
    this.ready = new Promise((resolve, reject) => {
      this.worker.addEventListener('message', ({ data }) => {
        if (data.ready) return resolve();
        const call = this.pending.get(data.id);
        if (!call) return undefined;
        if (data.progress) return call.onProgress?.(data.progress);
        this.pending.delete(data.id);
        if (data.error) return call.reject(Object.assign(new Error(data.error.message), data.error));
        return call.resolve(data.result);
      });
      this.worker.addEventListener('error', (event) => {
        event.preventDefault();
        this.failure = new Error(`the page's worker stopped: ${event.message || 'its script did not load'}` +
          ' (is bindings/js built? npm run build in bindings/js)');
        for (const call of this.pending.values()) call.reject(this.failure);
        this.pending.clear();
        reject(this.failure);
      });
    });
  }

  call(op, fields = {}, onProgress = undefined) {
    if (this.failure) return Promise.reject(this.failure);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, onProgress });
      this.worker.postMessage({ id, op, ...fields });
    });
  }
}
