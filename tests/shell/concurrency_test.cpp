// Objects of the library used from several threads at once: the reference counts, the module counters
// and weak references must hold under races (run under ThreadSanitizer in the thread build).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/scoped_env.hpp"
#include "shell_host.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

ShellLibrary& library() { return ShellLibrary::built(); }

TEST(ShellThreads, SharedObjectsKeepTheirCounts) {
  TempDir root;
  ScopedEnv env;
  env.set("BROSK_ROOT", root.path().string());
  {
    auto factory = library().factory();
    auto command = library().root();
    auto items = selection_of({"/d/a.zip", "/d/b.klna"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
      threads.emplace_back([&] {
        for (int round = 0; round < 200; ++round) {
          ComRef<IInspectable> identity;
          EXPECT_EQ(command->QueryInterface(&IInspectable::iid, identity.put_void()), S_OK);
          ComRef<IMarshal> marshal;
          EXPECT_EQ(identity->QueryInterface(&IMarshal::iid, marshal.put_void()), S_OK);
          ComRef<IEnumExplorerCommand> enumerator;
          EXPECT_EQ(command->EnumSubCommands(enumerator.put()), S_OK);
          IExplorerCommand* slots[5] = {};
          ULONG fetched = 0;
          EXPECT_EQ(enumerator->Next(5, slots, &fetched), S_OK);
          for (ULONG i = 0; i < fetched; ++i) {
            EXPCMDSTATE state = 0;
            EXPECT_EQ(slots[i]->GetState(items.get(), 0, &state), S_OK);
            EXPECT_EQ(state, ECS_ENABLED);
            slots[i]->Release();
          }
          ComRef<IExplorerCommand> another;
          EXPECT_EQ(factory->CreateInstance(nullptr, &IExplorerCommand::iid, another.put_void()), S_OK);
        }
      });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(command->AddRef(), 2u) << "every reference taken by the threads was given back";
    command->Release();
  }
  EXPECT_EQ(library().can_unload_now(), S_OK);
}

TEST(ShellThreads, WeakReferenceRacesTheLastRelease) {
  for (int round = 0; round < 300; ++round) {
    auto command = library().root();
    ComRef<IWeakReference> weak;
    {
      ComRef<IWeakReferenceSource> source;
      ASSERT_EQ(command->QueryInterface(&IWeakReferenceSource::iid, source.put_void()), S_OK);
      ASSERT_EQ(source->GetWeakReference(weak.put()), S_OK);
    }
    std::thread resolver([&] {
      // Resolves until the object is seen gone; every resolved reference is given back at once.
      for (;;) {
        IInspectable* resolved = nullptr;
        EXPECT_EQ(weak->Resolve(&IExplorerCommand::iid, &resolved), S_OK);
        if (resolved == nullptr) break;
        resolved->Release();
      }
    });
    command.reset();
    resolver.join();
    EXPECT_EQ(library().can_unload_now(), S_FALSE) << "the weak reference still counts";
    weak.reset();
    EXPECT_EQ(library().can_unload_now(), S_OK);
  }
}

}  // namespace
}  // namespace brosk::test
