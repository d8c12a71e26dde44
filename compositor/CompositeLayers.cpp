// The entry point of the compositor.
#include "compositor/LayerStack.h"

CompositeOutcome CompositeLayers(const LayerStack& stack, const CompositeBudget& budget, const CompositeSink& sink)
{
    (void)stack;
    (void)budget;
    (void)sink;
    return CompositeOutcome::kUnsupported;
}
