/*
 * Checks that a ServiceRegistry maps a type to the one object lent for it, by address, and that a
 * headless host fills its runtime's registry. Provide lends, Find answers null for an absent type
 * and Get throws instead.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/ServiceRegistry.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Quietwick::Engine {
namespace {

struct Clock {
    int now{0};
};
struct Counter {
    int count{0};
};

TEST(ServiceRegistry, FindsByTypeReplacesAndRefusesWhatWasNotLent) {
    ServiceRegistry services;
    // Two objects of one type, so that only the address tells which is registered.
    Clock first;
    Clock second;
    Counter counter;
    EXPECT_EQ(services.Find<Clock>(), nullptr);
    EXPECT_THROW(services.Get<Clock>(), std::logic_error);

    services.Provide(first);
    services.Provide(counter);
    EXPECT_EQ(&services.Get<Clock>(), &first);
    EXPECT_EQ(&services.Get<Counter>(), &counter);

    services.Provide(second); // the same type again replaces, it does not add
    EXPECT_EQ(&services.Get<Clock>(), &second);
    EXPECT_EQ(&services.Get<Counter>(), &counter);
}

TEST(ServiceRegistry, EveryHostLendsItsAssetsAndFontsToTheScenes) {
    Headless::HeadlessHost host;
    Runtime& runtime = host.Engine();
    EXPECT_NE(runtime.Services().Find<AssetLoader>(), nullptr);
    EXPECT_NE(runtime.Services().Find<FontLibrary>(), nullptr);
}

} // namespace
} // namespace Quietwick::Engine
