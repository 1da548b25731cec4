#include "app_state_provider.h"

namespace parlo {
namespace {
AppStateProvider::Factory &factory()
{
    static AppStateProvider::Factory instance;
    return instance;
}
} // namespace

AppState *AppStateProvider::state()
{
    if (!_state)
        _state = factory() ? factory()() : std::make_unique<AppState>();
    return _state.get();
}

void AppStateProvider::setFactory(Factory factory_)
{
    factory() = std::move(factory_);
}

} // namespace parlo
