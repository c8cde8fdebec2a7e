// The library's COM side as a host meets it: the class object, the object and lock counters that decide
// unloading, QueryInterface identity, the IInspectable answers, the marshaler and weak references.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/deliverables.hpp"
#include "shell_host.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

// Asked for where a refusal is expected; none of the library's classes may answer to it.
constexpr IID unknown_iid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
// A well-formed class id that the library does not serve.
constexpr CLSID other_clsid = {0x799E32A8, 0x947F, 0x4561, {0xA2, 0x66, 0x18, 0xE7, 0x72, 0xE8, 0x32, 0xBC}};

// Put into outputs before a call. Since it is not null, a null found afterwards proves that the
// callee wrote it. It must never be dereferenced or released.
void* const junk = reinterpret_cast<void*>(0x1);

// The identity of an interface pointer: what it answers for IUnknown.
void* identity_of(IUnknown* object) {
  void* identity = nullptr;
  EXPECT_EQ(object->QueryInterface(&IUnknown::iid, &identity), S_OK);
  // The reference is given back at once because only the address is compared. The caller's own
  // reference has to keep the object alive for as long as the result is used.
  if (identity != nullptr) static_cast<IUnknown*>(identity)->Release();
  return identity;
}

// All tests work on the library behind this one reference, so a counter left raised by one would
// reach the next.
ShellLibrary& library() { return ShellLibrary::built(); }

// Wraps each test in the same question: may the library be unloaded? A failure in SetUp skips the
// test's body, and TearDown runs after the body's ComRef locals have released their objects.
class ComServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(library().can_unload_now(), S_OK) << "an earlier test left objects alive"; }
  void TearDown() override { EXPECT_EQ(library().can_unload_now(), S_OK) << "objects or locks left behind"; }
};

// One call of the library's entry point. Class and interface are pointers so that a row can pass
// null for either.
struct GetClassObjectCase {
  const char* name;
  const CLSID* clsid;
  const IID* iid;
  // Passes null in place of the address of the output.
  bool null_output;
  HRESULT expected;
};

// The rows also fix an order of checks: an unknown interface asked of another class is answered
// with the missing class, not with the missing interface.
const GetClassObjectCase get_class_object_cases[] = {
    {"null output", &CLSID_BroskExtension, &IClassFactory::iid, true, E_POINTER},
    {"null interface", &CLSID_BroskExtension, nullptr, false, E_INVALIDARG},
    {"null class", nullptr, &IClassFactory::iid, false, E_INVALIDARG},
    {"another class", &other_clsid, &IClassFactory::iid, false, CLASS_E_CLASSNOTAVAILABLE},
    {"another class, unknown interface", &other_clsid, &unknown_iid, false, CLASS_E_CLASSNOTAVAILABLE},
    {"IClassFactory", &CLSID_BroskExtension, &IClassFactory::iid, false, S_OK},
    {"IUnknown", &CLSID_BroskExtension, &IUnknown::iid, false, S_OK},
    {"IInspectable", &CLSID_BroskExtension, &IInspectable::iid, false, S_OK},
    {"IAgileObject", &CLSID_BroskExtension, &IAgileObject::iid, false, S_OK},
    {"IMarshal", &CLSID_BroskExtension, &IMarshal::iid, false, S_OK},
    {"IWeakReferenceSource", &CLSID_BroskExtension, &IWeakReferenceSource::iid, false, S_OK},
    {"IExplorerCommand is not the class object's", &CLSID_BroskExtension, &IExplorerCommand::iid, false,
     E_NOINTERFACE},
    {"unknown interface", &CLSID_BroskExtension, &unknown_iid, false, E_NOINTERFACE},
};

TEST_F(ComServer, GetClassObjectAnswersAndCounts) {
  for (const auto& c : get_class_object_cases) {
    SCOPED_TRACE(c.name);
    void* out = junk;
    EXPECT_EQ(library().get_class_object(c.clsid, c.iid, c.null_output ? nullptr : &out), c.expected);
    // There is no output to look at, and nothing was handed out.
    if (c.null_output) continue;
    if (c.expected != S_OK) {
      EXPECT_EQ(out, nullptr) << "the output is nulled before any other check";
      EXPECT_EQ(library().can_unload_now(), S_OK) << "a failed call leaves no object behind";
      continue;
    }
    ASSERT_NE(out, nullptr);
    // S_FALSE means that the library must stay loaded, S_OK that it may go.
    EXPECT_EQ(library().can_unload_now(), S_FALSE) << "the class object counts while it is held";
    // Release returns the count that is left, so 0 shows that the call handed out exactly one
    // reference and that the object ended here.
    EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u) << "the answer is the only reference";
    EXPECT_EQ(library().can_unload_now(), S_OK) << "after the last release";
  }
}

struct CreateInstanceCase {
  const char* name;
  // Passes a non-null outer object, which must be refused because the command cannot be
  // aggregated.
  bool outer;
  const IID* iid;
  bool null_output;
  HRESULT expected;
};

const CreateInstanceCase create_instance_cases[] = {
    {"null output", false, &IExplorerCommand::iid, true, E_POINTER},
    {"outer object", true, &IExplorerCommand::iid, false, CLASS_E_NOAGGREGATION},
    {"null interface", false, nullptr, false, E_INVALIDARG},
    {"IExplorerCommand", false, &IExplorerCommand::iid, false, S_OK},
    {"IInspectable", false, &IInspectable::iid, false, S_OK},
    {"IUnknown", false, &IUnknown::iid, false, S_OK},
    {"IClassFactory is not the command's", false, &IClassFactory::iid, false, E_NOINTERFACE},
    {"unknown interface", false, &unknown_iid, false, E_NOINTERFACE},
};

TEST_F(ComServer, CreateInstanceAnswersAndCounts) {
  auto factory = library().factory();
  ASSERT_TRUE(factory);
  // Any object serves as the outer one: only its presence matters.
  auto outer = library().factory();
  for (const auto& c : create_instance_cases) {
    SCOPED_TRACE(c.name);
    void* out = junk;
    IUnknown* outer_object = c.outer ? static_cast<IUnknown*>(outer.get()) : nullptr;
    EXPECT_EQ(factory->CreateInstance(outer_object, c.iid, c.null_output ? nullptr : &out), c.expected);
    if (c.null_output) continue;
    if (c.expected != S_OK) {
      EXPECT_EQ(out, nullptr);
      // Unloading cannot be asked about here, as the two class objects held by the test keep the
      // answer at S_FALSE.
      continue;
    }
    ASSERT_NE(out, nullptr);
    auto* object = static_cast<IUnknown*>(out);
    // Whatever was asked, the object is the root command.
    ComRef<IExplorerCommand> command;
    EXPECT_EQ(object->QueryInterface(&IExplorerCommand::iid, command.put_void()), S_OK);
    EXPECT_EQ(identity_of(command.get()), identity_of(object));
    // Drops the extra reference first; with it still held, the Release below would return 1.
    command.reset();
    EXPECT_EQ(object->Release(), 0u);
  }
  // The outer object goes first, so the factory alone has to hold the library. Once that is
  // released too, TearDown makes the final check.
  outer.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE) << "the class object is still held";
  factory.reset();
}

// Five objects are alive at once: the class object, the root, an enumerator, its clone and one
// sub-command. Each must count for itself, whichever of them created it.
TEST_F(ComServer, CanUnloadOnlyAfterTheLastReleaseOfEveryObject) {
  auto factory = library().factory();
  auto root = library().root();
  ComRef<IEnumExplorerCommand> enumerator;
  ASSERT_EQ(root->EnumSubCommands(enumerator.put()), S_OK);
  IExplorerCommand* first = nullptr;
  ASSERT_EQ(enumerator->Next(1, &first, nullptr), S_OK);
  // Takes over the reference that Next handed out. If it added one of its own, the last check
  // could not reach S_OK.
  ComRef<IExplorerCommand> sub(first);
  ComRef<IEnumExplorerCommand> clone;
  ASSERT_EQ(enumerator->Clone(clone.put()), S_OK);

  // Released in an order a host may choose; until the last one the library must stay.
  factory.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  root.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  enumerator.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  clone.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE) << "a sub-command outlives the enumerator that made it";
  sub.reset();
  EXPECT_EQ(library().can_unload_now(), S_OK);
}

TEST_F(ComServer, LockServerCountsAndAnUnmatchedUnlockCountsAsUnlocked) {
  // Each step uses a class object of its own and releases it, so that only the locks remain to count.
  auto lock_server = [](BOOL lock) {
    auto factory = library().factory();
    // The call is made before the local factory releases its object. Without a factory the step
    // fails with E_FAIL instead of going through a null pointer.
    return factory ? factory->LockServer(lock) : E_FAIL;
  };
  struct Step {
    const char* what;
    BOOL lock;
    HRESULT unload_after;
  };
  // The steps build on each other and take the lock count through 1, 0, -1, 0, 1 and 0. The fourth
  // shows that the count really goes below 0: if it stopped at 0, that lock would raise it to 1
  // and the answer would be S_FALSE. A flag of 7 adds a single lock, since one unlock undoes it.
  const Step steps[] = {
      {"a lock holds the library without any object", 1, S_FALSE},
      {"its unlock frees it", 0, S_OK},
      {"an unmatched unlock takes the count below 0", 0, S_OK},
      {"a lock brings it back to 0", 1, S_OK},
      {"any non-zero flag locks", 7, S_FALSE},
      {"and is undone by an unlock", 0, S_OK},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(lock_server(step.lock), S_OK);
    EXPECT_EQ(library().can_unload_now(), step.unload_after);
  }
}

// The four classes, each as its main interface pointer.
struct Objects {
  ComRef<IClassFactory> factory;
  ComRef<IExplorerCommand> root;
  ComRef<IEnumExplorerCommand> enumerator;
  ComRef<IExplorerCommand> sub;
};

// The factory and the root come straight from the library, the enumerator from the root and the
// sub-command from the enumerator. Each is returned with one reference, which check_query_rules
// depends on.
Objects all_classes() {
  Objects objects{library().factory(), library().root(), {}, {}};
  EXPECT_EQ(objects.root->EnumSubCommands(objects.enumerator.put()), S_OK);
  IExplorerCommand* first = nullptr;
  EXPECT_EQ(objects.enumerator->Next(1, &first, nullptr), S_OK);
  // Takes over the reference from Next without adding another.
  objects.sub.reset(first);
  return objects;
}

// What a query must return: Identity is the pointer given for IUnknown, Main the pointer the test
// started with, Helper a pointer different from both, and None a refusal with a nulled output.
enum class Answer { Identity, Main, Helper, None };

struct QueryCase {
  const char* name;
  const IID* iid;
  Answer answer;
};

// Checks the COM rules for one object. The caller must hold exactly one reference to it; every
// query that succeeds is released again, so the count is back at 1 for the next row.
void check_query_rules(const char* class_name, IUnknown* main, const IID& main_iid) {
  SCOPED_TRACE(class_name);
  const QueryCase cases[] = {
      {"IUnknown", &IUnknown::iid, Answer::Identity},
      {"IInspectable", &IInspectable::iid, Answer::Identity},
      {"IAgileObject", &IAgileObject::iid, Answer::Identity},
      {"its main interface", &main_iid, Answer::Main},
      {"IMarshal", &IMarshal::iid, Answer::Helper},
      {"IWeakReferenceSource", &IWeakReferenceSource::iid, Answer::Helper},
      {"unknown interface", &unknown_iid, Answer::None},
      {"IShellItem", &IShellItem::iid, Answer::None},
  };
  void* identity = identity_of(main);
  ASSERT_NE(identity, nullptr);
  // IUnknown is answered with the pointer that also serves IInspectable and IAgileObject, not with
  // the main interface, though that derives from IUnknown as well.
  ASSERT_NE(identity, static_cast<void*>(main)) << "two distinct interface pointers";
  ASSERT_EQ(main->AddRef(), 2u) << "the test holds the one reference";
  ASSERT_EQ(main->Release(), 1u);

  // Asked through the main pointer and through the identity pointer alike.
  for (IUnknown* asked_through : {main, static_cast<IUnknown*>(identity)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      void* out = junk;
      const HRESULT result = asked_through->QueryInterface(c.iid, &out);
      if (c.answer == Answer::None) {
        EXPECT_EQ(result, E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        continue;
      }
      ASSERT_EQ(result, S_OK);
      ASSERT_NE(out, nullptr);
      auto* answer = static_cast<IUnknown*>(out);
      if (c.answer == Answer::Identity) {
        EXPECT_EQ(out, identity);
      } else if (c.answer == Answer::Main) {
        EXPECT_EQ(out, static_cast<void*>(main));
      } else {
        EXPECT_NE(out, identity);
        EXPECT_NE(out, static_cast<void*>(main));
      }
      // This is how a host tells whether two pointers belong to one object, so the helpers may not
      // show an identity of their own.
      EXPECT_EQ(identity_of(answer), identity) << "every answer leads back to the same object";
      // One reference was added, to the object's own count.
      EXPECT_EQ(answer->Release(), 1u);
    }
    void* out = junk;
    // A null interface id gives E_POINTER here, whereas the class object and its CreateInstance
    // answer it with E_INVALIDARG.
    EXPECT_EQ(asked_through->QueryInterface(nullptr, &out), E_POINTER);
    EXPECT_EQ(asked_through->QueryInterface(&IUnknown::iid, nullptr), E_POINTER);
  }
}

TEST_F(ComServer, QueryInterfaceRulesHoldForEveryClass) {
  // All four objects stay alive together while each is expected to have a count of 1. That also
  // shows that an enumerator holds no counted reference to its root, nor a sub-command to its
  // enumerator.
  Objects objects = all_classes();
  check_query_rules("ClassFactory", objects.factory.get(), IClassFactory::iid);
  check_query_rules("RootExplorerCommand", objects.root.get(), IExplorerCommand::iid);
  check_query_rules("CommandEnumerator", objects.enumerator.get(), IEnumExplorerCommand::iid);
  check_query_rules("SubCommand", objects.sub.get(), IExplorerCommand::iid);
}

TEST_F(ComServer, InspectableMethodsOfEveryClass) {
  Objects objects = all_classes();
  // The element type is spelled out because the four pointers have different types, from which no
  // common one is deduced.
  for (IUnknown* object : std::initializer_list<IUnknown*>{objects.factory.get(), objects.root.get(),
                                                           objects.enumerator.get(), objects.sub.get()}) {
    ComRef<IInspectable> inspectable;
    ASSERT_EQ(object->QueryInterface(&IInspectable::iid, inspectable.put_void()), S_OK);
    // Neither starting value is a right answer, so the checks below prove that both outputs were
    // written.
    ULONG count = 99;
    IID* iids = reinterpret_cast<IID*>(junk);
    EXPECT_EQ(inspectable->GetIids(nullptr, &iids), E_POINTER);
    EXPECT_EQ(inspectable->GetIids(&count, nullptr), E_POINTER);
    EXPECT_EQ(inspectable->GetIids(&count, &iids), S_OK);
    // Success with a count of 0 and a null array: the caller has nothing to free.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(iids, nullptr);

    HSTRING name = reinterpret_cast<HSTRING>(junk);
    EXPECT_EQ(inspectable->GetRuntimeClassName(nullptr), E_POINTER);
    EXPECT_EQ(inspectable->GetRuntimeClassName(&name), S_OK);
    // A null HSTRING is the empty string, so this is a valid answer that needs no deletion.
    EXPECT_EQ(name, nullptr);

    // Starts at a level other than the expected one, so that an output left unwritten would be
    // noticed.
    TrustLevel level = TrustLevel::FullTrust;
    EXPECT_EQ(inspectable->GetTrustLevel(nullptr), E_POINTER);
    EXPECT_EQ(inspectable->GetTrustLevel(&level), S_OK);
    EXPECT_EQ(level, TrustLevel::BaseTrust);
  }
}

TEST_F(ComServer, MarshalerBelongsToItsObject) {
  auto root = library().root();
  ComRef<IMarshal> marshal;
  ASSERT_EQ(root->QueryInterface(&IMarshal::iid, marshal.put_void()), S_OK);
  // Its references are the object's: the root's one, the marshaler's one and this one.
  EXPECT_EQ(marshal->AddRef(), 3u);
  EXPECT_EQ(marshal->Release(), 2u);
  EXPECT_EQ(identity_of(marshal.get()), identity_of(root.get()));
  ComRef<IMarshal> again;
  EXPECT_EQ(marshal->QueryInterface(&IMarshal::iid, again.put_void()), S_OK);
  // A second query gives the same marshaler pointer again, not a new helper.
  EXPECT_EQ(again.get(), marshal.get());
  // Nothing crosses apartments here, so nothing is marshaled.
  CLSID clsid{};
  EXPECT_EQ(marshal->GetUnmarshalClass(&IExplorerCommand::iid, nullptr, 0, nullptr, 0, &clsid), E_NOTIMPL);
  EXPECT_EQ(marshal->DisconnectObject(0), S_OK);
}

TEST_F(ComServer, WeakReferenceResolvesWhileTheObjectLivesAndHoldsTheLibraryUntilItsOwnRelease) {
  auto root = library().root();
  ComRef<IWeakReferenceSource> source;
  ASSERT_EQ(root->QueryInterface(&IWeakReferenceSource::iid, source.put_void()), S_OK);
  ComRef<IWeakReference> weak;
  EXPECT_EQ(source->GetWeakReference(nullptr), E_POINTER);
  ASSERT_EQ(source->GetWeakReference(weak.put()), S_OK);
  ASSERT_TRUE(weak);
  // Dropped so that root holds the only strong reference; the count checked after Resolve depends
  // on that.
  source.reset();

  IInspectable* resolved = reinterpret_cast<IInspectable*>(junk);
  EXPECT_EQ(weak->Resolve(&IExplorerCommand::iid, nullptr), E_POINTER);
  ASSERT_EQ(weak->Resolve(&IExplorerCommand::iid, &resolved), S_OK);
  EXPECT_EQ(static_cast<void*>(resolved), static_cast<void*>(root.get()));
  EXPECT_EQ(resolved->Release(), 1u) << "resolving added exactly one reference";
  // The object is alive but lacks the interface, which is an error. Once the object is gone, the
  // same method succeeds with a null result, so a caller has to look at the pointer as well as the
  // result code.
  EXPECT_EQ(weak->Resolve(&unknown_iid, &resolved), E_NOINTERFACE);
  EXPECT_EQ(resolved, nullptr);

  root.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE) << "the weak reference's own Release is still to run";
  // The last refusal left null here, so the marker is put back; otherwise the null check below
  // would prove nothing.
  resolved = reinterpret_cast<IInspectable*>(junk);
  EXPECT_EQ(weak->Resolve(&IExplorerCommand::iid, &resolved), S_OK);
  EXPECT_EQ(resolved, nullptr) << "the object is gone";
  // Adds a second reference to the same weak reference. Releasing the first may not free the
  // library yet, only the release of both.
  ComRef<IWeakReference> second = ComRef<IWeakReference>::share(weak.get());
  weak.reset();
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  second.reset();
  EXPECT_EQ(library().can_unload_now(), S_OK);
}

TEST(ShellLibraryFile, ExportsOnlyItsEntryPoints) {
  EXPECT_EQ(std::filesystem::path(BROSK_SHELL_LIBRARY).filename(), shell_library_file_name);
  BROSK_REQUIRE_TOOL("nm");
  // Lists the dynamic symbols that the file itself defines; names it merely imports are left out.
  const ToolRun run = run_tool({"nm", "-D", "--defined-only", BROSK_SHELL_LIBRARY});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::set<std::string> exported;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t blank = line.rfind(' ');
    // The name is what follows the last blank, so a line ending in "T DllGetClassObject" yields
    // "DllGetClassObject". Lines without a blank are passed over.
    if (blank != std::string::npos) exported.insert(line.substr(blank + 1));
  }
  // Compared as whole sets, so an extra exported symbol fails as surely as a missing one. Two
  // names are the COM entry points, the other three those that Nautilus looks up in an extension.
  const std::set<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "nautilus_module_initialize",
                                          "nautilus_module_list_types", "nautilus_module_shutdown"};
  EXPECT_EQ(exported, expected);
}

}  // namespace
}  // namespace brosk::test
