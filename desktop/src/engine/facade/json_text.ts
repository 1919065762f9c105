// A record as the JSON text an engine entry answers, for an answer so large that
// handing it from the engine worker to the page as one string, and reading it
// there, costs far less than handing over the record itself (the worker would
// read the text, and the page receive a copy of every object).

/** The JSON text of a record of type T. */
export type JsonText<T> = string & { readonly jsonOf?: T };

/** The record the text holds. */
export const readJsonText = <T>(text: JsonText<T>): T => JSON.parse(text) as T;
