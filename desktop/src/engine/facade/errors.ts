// Errors raised by the engine keep the name the engine gave them, so callers can
// tell a fatal X12 defect ("X12FatalError") from a bad amount ("MoneyError").
export class EngineError extends Error {
  constructor(name: string, message: string) {
    super(message);
    this.name = name;
  }
}

export function isX12FatalError(error: unknown): error is EngineError {
  return error instanceof Error && error.name === 'X12FatalError';
}

export function isMoneyError(error: unknown): error is EngineError {
  return error instanceof Error && error.name === 'MoneyError';
}

/**
 * Whether the error is a trap of the WebAssembly engine (a `RuntimeError`:
 * memory accessed out of bounds, unreachable code): the instance's memory is
 * not trusted after one. Also a trap that reached the page from the engine
 * worker, where it arrives as an Error of that name.
 */
export function isEngineTrap(error: unknown): error is Error {
  return error instanceof Error && error.name === 'RuntimeError';
}

/** The engine was asked for a claim that none of the files it was given holds. */
export function isClaimNotAmongFiles(error: unknown): boolean {
  return error instanceof Error && error.name === 'ArgumentError' && error.message.startsWith('no claim ');
}
