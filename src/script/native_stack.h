#pragma once
// The calling thread's native stack. Scripts recurse on the machine's own stacks, but some paths enter the
// machine, the expression evaluator or the compiler once more on the native stack: Evaluate of a text that calls
// a routine which evaluates again, an event that a script's own call fires, a host object calling back. Each of
// those asks here first, so that such a recursion ends in the engine's "Stack overflow", which a script catches
// as it catches that of a plain recursion, while enough of the thread's stack is left to report it and go on.
// The bound is the stack the thread really has (a worker thread's may be far smaller than the main thread's),
// not a count of nestings.

namespace script {

// Raises "Stack overflow" when the calling thread has less than its reserve of native stack left.
void CheckNativeStack();

}  // namespace script
