// The asynchronous form of the engine facade. Its type is derived from the
// synchronous `Engine`, so every function added there is callable from the page
// at once, with the same name and arguments, answering a promise. The same
// facade object is built over either road: calls posted to the engine worker,
// or calls run on the page's own thread (the in-process road).
import type { Engine } from '../facade/index';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type AnyFunction = (...args: any[]) => unknown;

// A text is a value, also one typed with the record it holds (JsonText).
type HasMethods<T> = T extends string | readonly unknown[] | ArrayBuffer | ArrayBufferView
  ? false
  : T extends object
    ? { [K in keyof T]-?: T[K] extends AnyFunction ? K : never }[keyof T] extends never
      ? false
      : true
    : false;

/** An engine object (such as the redactor) answered by a call: its members are asynchronous too. */
export type AsyncResult<R> = HasMethods<R> extends true ? Asyncify<R> : R;

export type AsyncMember<M> = M extends AnyFunction
  ? (...args: Parameters<M>) => Promise<AsyncResult<Awaited<ReturnType<M>>>>
  : HasMethods<M> extends true
    ? Asyncify<M>
    : Promise<M>;

/** Functions answer promises; objects of functions are mapped the same way; values are read as promises. */
export type Asyncify<T> = { readonly [K in keyof T]: AsyncMember<T[K]> };

/** The engine as the page calls it. `core` (the module itself) stays with the engine. */
export type AsyncEngine = Asyncify<Omit<Engine, 'core'>>;

/** How each member of the engine is reached: a function, an object of members, or a value. */
export type Shape = { [name: string]: 'function' | 'value' | Shape };

/** A path of member names from the engine, such as ['redactor', 'token']. */
export type MemberPath = readonly string[];

/** An answer that is one of the engine's own objects, named by its path. */
export interface MemberAnswer {
  qvEngineMember: MemberPath;
}

export function isMemberAnswer(value: unknown): value is MemberAnswer {
  return typeof value === 'object' && value !== null && Array.isArray((value as MemberAnswer).qvEngineMember);
}

type Members = Record<string, unknown>;

const isObjectOfMembers = (value: unknown): value is Members =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && !ArrayBuffer.isView(value);

/** The shape of an engine object (own and getter members; `core` left out). */
export function describe(target: object, depth = 0): Shape {
  const shape: Shape = {};
  for (const name of Object.keys(target)) {
    if (depth === 0 && name === 'core') continue;
    const descriptor = Object.getOwnPropertyDescriptor(target, name);
    const value = descriptor?.get ? undefined : (target as Members)[name];
    if (typeof value === 'function') shape[name] = 'function';
    else if (!descriptor?.get && isObjectOfMembers(value) && depth === 0 && Object.values(value).some((v) => typeof v === 'function'))
      shape[name] = describe(value, depth + 1);
    else shape[name] = 'value';
  }
  return shape;
}

function resolve(engine: object, path: MemberPath): { owner: Members; name: string } {
  let owner = engine as Members;
  for (const name of path.slice(0, -1)) {
    if (!Object.hasOwn(owner, name)) throw new Error(`the engine has no member ${path.join('.')}`);
    owner = owner[name] as Members;
  }
  const name = path[path.length - 1];
  if (name === undefined || !Object.hasOwn(owner, name) || (path.length === 1 && name === 'core'))
    throw new Error(`the engine has no member ${path.join('.')}`);
  return { owner, name };
}

/** Runs one call on the engine; an answer that is one of the engine's objects is named by its path. */
export function callMember(engine: object, path: MemberPath, args: readonly unknown[]): unknown {
  const { owner, name } = resolve(engine, path);
  const fn = owner[name];
  if (typeof fn !== 'function') throw new Error(`the engine member ${path.join('.')} is not a function`);
  const result: unknown = fn.apply(owner, args);
  if (isObjectOfMembers(result))
    for (const [member, value] of Object.entries(engine))
      if (value === result) return { qvEngineMember: [member] } satisfies MemberAnswer;
  return result;
}

export function readMember(engine: object, path: MemberPath): unknown {
  const { owner, name } = resolve(engine, path);
  return owner[name];
}

/** The name of an engine worker that does not warm its engine (one started after a trap of the engine before it). */
export const COLD_ENGINE_WORKER = 'engine-cold';

/** How the facade reaches the engine on its road. */
export interface EngineRoad {
  call(path: MemberPath, args: unknown[]): Promise<unknown>;
  read(path: MemberPath): Promise<unknown>;
}

/** Builds the asynchronous facade of an engine of the given shape over a road. */
export function buildAsyncEngine(shape: Shape, road: EngineRoad): AsyncEngine {
  const objects = new Map<string, object>();
  const build = (part: Shape, prefix: readonly string[]): object => {
    const target: Record<string, unknown> = {};
    for (const [name, kind] of Object.entries(part)) {
      const path = [...prefix, name];
      if (kind === 'function') {
        target[name] = async (...args: unknown[]) => {
          const answer = await road.call(path, args);
          return isMemberAnswer(answer) ? objects.get(answer.qvEngineMember.join('.')) : answer;
        };
      } else if (kind === 'value') {
        Object.defineProperty(target, name, { enumerable: true, get: () => road.read(path) });
      } else {
        target[name] = build(kind, path);
      }
    }
    Object.freeze(target);
    objects.set(prefix.join('.'), target);
    return target;
  };
  return build(shape, []) as AsyncEngine;
}

/** The byte buffers inside a call's arguments or answer (they are transferred, never copied). */
export function buffersIn(value: unknown, depth = 0, found: Set<ArrayBuffer> = new Set()): ArrayBuffer[] {
  if (value instanceof ArrayBuffer) found.add(value);
  else if (ArrayBuffer.isView(value)) {
    if (value.buffer instanceof ArrayBuffer) found.add(value.buffer);
  } else if (depth < 4 && Array.isArray(value)) for (const item of value) buffersIn(item, depth + 1, found);
  else if (depth < 4 && typeof value === 'object' && value !== null && Object.getPrototypeOf(value) === Object.prototype)
    for (const item of Object.values(value)) buffersIn(item, depth + 1, found);
  return [...found];
}
