// The simulated world is filled in by its own change; this keeps the library non-empty.
namespace veskar::sim {
}  // namespace veskar::sim
