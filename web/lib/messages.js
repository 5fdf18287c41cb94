// messages.js - every outcome in words on the page: a status line shows a
// text as plain, a note or an error; an error shows its message (the
// library's own words, as the command line prints them), and the refusals
// of each edit when there are several.
export function show(element, text, kind = '') {
  element.className = kind ? `status ${kind}` : 'status';
  element.textContent = text;
}

/** The words of any error: the message, and each refusal it carries on a line of its own. */
export function errorText(error, prefix = '') {
  const message = error?.message ?? String(error);
  const refusals = (error?.refusals ?? []).map((refusal) => refusal.message).filter((text) => text && text !== message);
  return [prefix + message, ...refusals.map((text) => prefix + text)].join('\n');
}

export const showError = (element, error, prefix = '') => show(element, errorText(error, prefix), 'error');
