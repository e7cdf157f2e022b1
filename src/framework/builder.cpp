/*
 * Collects the parts of an application in one AppSetup and moves it to create_app, which returns
 * the backend's App.
 */
#include "framework/builder.h"

#include "framework/key.h"

namespace fw {

AppBuilder AppBuilder::default_builder() {
  AppBuilder b;
  b.setup_.key = make_bridge_key();
  return b;
}

AppBuilder& AppBuilder::plugin(Plugin p) {
  setup_.plugins.add(std::move(p));
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(Handler h) {
  setup_.native_handler = std::move(h);
  return *this;
}

AppBuilder& AppBuilder::probe(PageProbe p) {
  setup_.probe = std::move(p);
  return *this;
}

// Needs an rvalue, as in std::move(builder).build(...), because setup_ is moved out and the
// builder is spent afterwards.
std::unique_ptr<App> AppBuilder::build(AppContext context) && {
  setup_.context = std::move(context);
  return create_app(std::move(setup_));
}

}  // namespace fw
