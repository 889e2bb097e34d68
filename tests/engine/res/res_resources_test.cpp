// Counted loading of resources, naming, and collections: adding, lookups
// with error policies, short names, typed lookups, and the type registry.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "res_test_support.h"

using namespace engine;

namespace {

// Counts the calls of the load and unload hooks, so that a test can tell a request that reached
// the hook from one that only moved the counter.
class CountingResource : public Resource {
public:
    explicit CountingResource(const std::string& name = std::string(), bool* destroyed = nullptr)
        : _destroyed(destroyed) {
        setName(name);
    }
    // Reports destruction through the caller's flag, since the object itself can't be asked
    // afterwards. The flag must outlive the resource; null means nobody wants to know.
    ~CountingResource() override {
        if (_destroyed)
            *_destroyed = true;
    }
    int loads = 0;
    int unloads = 0;
    LoadResourcesContext* lastContext = nullptr;
    void onLoad(LoadResourcesContext* context) override {
        ++loads;
        lastContext = context;
    }
    void onUnload() override { ++unloads; }

private:
    bool* _destroyed;
};

}  // namespace

// Without counting, a second load leaves the counter at 1 and skips the hook, so one unload is
// enough to get back to 0.
TEST(ResourceTest, UncountedLoadsRunOnceAndOneUnloadUndoesThem) {
    CountingResource r;
    r.load(LoadResourcesContext::singleThreadContext());
    r.load(LoadResourcesContext::singleThreadContext());
    EXPECT_EQ(r.loads, 1);
    EXPECT_EQ(r.getLoadCounter(), 1);
    r.unload();
    EXPECT_EQ(r.unloads, 1);
    EXPECT_EQ(r.getLoadCounter(), 0);
}

// The counter goes 1, 2, 1, 0, -1, 0 through this test. onLoad runs only on the step from 0 to 1
// and onUnload on the step from 1 to 0. The unload below zero has to be paid back by a load that
// does no work, which is why loads is still 1 at the end.
TEST(ResourceTest, CountedLoadsNeedAsManyUnloadsAndCanGoBelowZero) {
    CountingResource r;
    r.setUseLoadCounter(true);
    r.load(LoadResourcesContext::singleThreadContext());
    r.load(LoadResourcesContext::singleThreadContext());
    r.unload();
    EXPECT_EQ(r.unloads, 0);
    r.unload();
    EXPECT_EQ(r.unloads, 1);
    r.unload();
    EXPECT_EQ(r.getLoadCounter(), -1);
    r.load(LoadResourcesContext::singleThreadContext());
    EXPECT_EQ(r.getLoadCounter(), 0);
    EXPECT_EQ(r.loads, 1);  // back to 0 without onLoad
}

// The hook gets the resolved context and not the null that was passed, so an onLoad override can
// use its argument without a check.
TEST(ResourceTest, NullContextIsTheCallingThreadsContext) {
    LoadResourcesContext::initMainThread();
    CountingResource r;
    r.load(nullptr);
    EXPECT_EQ(r.lastContext, LoadResourcesContext::singleThreadContext());
}

// An id wins and keeps its slash. Without one, the folder and the last extension are cut from the
// path, so "Anims\\Tree.Big.PNG" gives "tree.big". The fallback keeps its extension. All three are
// lower-cased.
TEST(ResourceTest, NamesComeFromIdThenFileStemThenFallback) {
    pugi::xml_document doc;
    doc.load_string("<r><a id='Hello/World'/><b/></r>");
    const pugi::xml_node withId = doc.child("r").child("a");
    const pugi::xml_node without = doc.child("r").child("b");
    EXPECT_EQ(makeResourceName(withId, "x/y.png", "f"), "hello/world");
    EXPECT_EQ(makeResourceName(without, "Anims\\Tree.Big.PNG", "f"), "tree.big");
    EXPECT_EQ(makeResourceName(without, "", "!Atlas:Res.xml"), "!atlas:res.xml");
    EXPECT_EQ(makeResourceName(pugi::xml_node(), "", ""), "");

    CountingResource r;
    r.initFromElement("dir/File.png", without);
    EXPECT_EQ(r.getName(), "file");
    EXPECT_EQ(r.getElement(), without);
    // The element has no id, and an empty pugixml attribute converts to false.
    EXPECT_FALSE(r.getAttribute("id"));
    r.initFromElement("", withId);
    EXPECT_STREQ(r.getAttribute("id").as_string(), "Hello/World");
    // A resource that was never given an element answers with an empty attribute too.
    EXPECT_FALSE(CountingResource().getAttribute("id"));
}

TEST(ResourcesTest, LookupsLowerCaseAndMissesFollowThePolicy) {
    spResources resources(new Resources());
    resources->add(new CountingResource("Button"));
    EXPECT_EQ(resources->getNameMap().count("button"), 1u);
    EXPECT_NE(resources->get("BUTTON", Silent), nullptr);
    EXPECT_EQ(resources->getNameMap().at("button")->getName(), "button");

    // An empty expected text marks the policy that must print nothing at all, which is checked by
    // equality instead of a search.
    struct Case {
        ErrorPolicy policy;
        const char* expected;
    };
    for (const Case& c : {Case{ReportError, "error: can't find resource: 'nope' in ''"},
                          Case{ReportWarning, "warning: can't find resource: 'nope' in ''"}, Case{Silent, ""}}) {
        // A new capture for each case keeps the message of one policy from satisfying the check of
        // the next.
        restest::StdoutCapture log;
        EXPECT_EQ(resources->get("NoPe", c.policy), nullptr);
        if (*c.expected)
            EXPECT_NE(log.text().find(c.expected), std::string::npos) << log.text();
        else
            EXPECT_EQ(log.text(), "");
    }
}

// The two names differ only in case, so they land on the same key of the name map.
TEST(ResourcesTest, SecondResourceUnderOneNameReplacesTheFirst) {
    bool firstGone = false;
    spResources resources(new Resources());
    resources->add(new CountingResource("same", &firstGone));
    auto* second = new CountingResource("SAME");
    resources->add(second);
    // The collection held the only reference to the first resource, so replacing it destroys it at
    // once.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(resources->get("same"), second);
    // Adding null is ignored: the map keeps its one entry.
    resources->add(nullptr);
    EXPECT_EQ(resources->getNameMap().size(), 1u);
    // add() fills the name map only. The resource list stays empty here, while loadFromXml fills
    // it in the registry test below.
    EXPECT_TRUE(resources->getResourceList().empty());
}

TEST(ResourcesTest, ShortNamesAreThePartAfterTheLastSeparator) {
    spResources resources(new Resources());
    resources->add(new CountingResource("ui/OK"), true);
    resources->add(new CountingResource("menu\\back"), true);
    resources->add(new CountingResource("plain"), true);
    EXPECT_NE(resources->get("ui/ok", Silent), nullptr);
    EXPECT_EQ(resources->get("ok", Silent), resources->get("ui/ok", Silent));
    EXPECT_NE(resources->get("back", Silent), nullptr);
    // The two names with a separator are entered twice, in full and short, and "plain" once: 2 + 2
    // + 1 = 5.
    EXPECT_EQ(resources->getNameMap().size(), 5u);

    std::vector<spResource> all;
    resources->collect(all);
    // collect() walks the entries and not the distinct resources, so a resource with a short name
    // appears twice.
    EXPECT_EQ(all.size(), 5u);
    restest::StdoutCapture log;
    resources->logNames();
    // rfind with start position 0 can match only at the beginning, so this tests that the log
    // starts with the heading.
    EXPECT_EQ(log.text().rfind("resources:\n", 0), 0u) << log.text();
    EXPECT_NE(log.text().find("ui/ok\n"), std::string::npos);
}

TEST(ResourcesTest, TypedLookupOfAnotherKindIsNullWithoutMessage) {
    spResources resources(new Resources());
    resources->add(new CountingResource("thing"));
    resources->add(new ResAnim());  // unnamed
    auto* anim = new ResAnim();
    anim->setName("Walk");
    resources->add(anim);
    restest::StdoutCapture log;
    // The name exists but belongs to another kind. That counts as no result and not as a miss, so
    // nothing is logged although no Silent policy is passed.
    EXPECT_EQ(resources->getResAnim("thing"), nullptr);
    EXPECT_EQ(resources->getResAnim("walk"), anim);
    EXPECT_EQ(resources->getT<CountingResource>("walk"), nullptr);
    EXPECT_EQ(log.text(), "");
}

namespace {

// The creators are registered as plain function pointers and can't carry state, so their counts
// live at namespace scope.
int firstCalls = 0;
int secondCalls = 0;
spResource firstCreator(ResourceBuildContext&) {
    ++firstCalls;
    return new CountingResource();
}
spResource secondCreator(ResourceBuildContext&) {
    ++secondCalls;
    return new CountingResource();
}

}  // namespace

// The registry is shared by the whole program, so the names registered here are removed again at
// the end, before other tests can see them.
TEST(ResourceTypesTest, FirstRegistrationOfANameStays) {
    restest::StdoutCapture log;
    Resources::addResourceType(&firstCreator, "testkind");
    Resources::addResourceType(&secondCreator, "testkind");
    Resources::addResourceType(&secondCreator, "testkind2");
    EXPECT_TRUE(Resources::hasResourceType("testkind"));
    EXPECT_FALSE(Resources::hasResourceType("TESTKIND"));  // case-sensitive
    // Too long for an entry: refused, with a message.
    Resources::addResourceType(&secondCreator, "a_very_long_typename");
    EXPECT_FALSE(Resources::hasResourceType("a_very_long_typename"));
    EXPECT_NE(log.text().find("too long"), std::string::npos);

    restest::DataMount mount;
    spResources resources(new Resources());
    // kinds.xml holds one "testkind" and one "testkind2" element.
    resources->loadFromXml("kinds.xml");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);  // only for "testkind2"
    EXPECT_EQ(resources->getResourceList().size(), 2u);
    Resources::removeResourceType("testkind");
    Resources::removeResourceType("testkind2");
    Resources::removeResourceType("never-registered");
    EXPECT_FALSE(Resources::hasResourceType("testkind"));
}
