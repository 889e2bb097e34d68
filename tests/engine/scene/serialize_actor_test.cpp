// The XML form of actor trees (written, parsed back by pugixml from the
// text, and read into new actors), the class-name creator, the link pass
// and the text dump.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "engine/scene/actor.h"
#include "engine/res/res_anim.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/event.h"
#include "engine/scene/serialize_text.h"
#include "scene_test_support.h"

using namespace engine;

namespace {

// Writes the actor into a fresh document and returns its text.
std::string toXml(Actor* actor, bool withChildren = true) {
    pugi::xml_document doc;
    serializeActor(actor, doc, withChildren);
    std::ostringstream out;
    // Raw format leaves out indentation and line breaks, and the XML header is dropped too, so the
    // result can be compared as one plain string.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Parses the text independently and reads the first element back.
spActor fromXml(const std::string& text, creator* factory = nullptr) {
    // The document owns its nodes and ends with this call, so the returned actor outlives the XML
    // it was read from.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(text.c_str());
    // A fatal ASSERT needs a function that returns void, so a parse failure is recorded here and
    // the call goes on.
    EXPECT_TRUE(parsed) << parsed.description() << " in " << text;
    return deserializeActor(doc.first_child(), factory);
}

// Lists the first element's attributes in document order, such as "name=;alpha=128;", so one
// comparison covers which are present, their order and their text.
std::string attributes(const std::string& text) {
    pugi::xml_document doc;
    doc.load_string(text.c_str());
    std::string out;
    for (pugi::xml_attribute a = doc.first_child().first_attribute(); a; a = a.next_attribute())
        out += std::string(a.name()) + "=" + a.value() + ";";
    return out;
}

}  // namespace

// The name is written even when it is empty; the other properties stay out while they hold their
// defaults.
TEST(ActorXml, DefaultActorIsAnActorElementWithAnEmptyName) {
    spActor a(new Actor());
    EXPECT_EQ(toXml(a.get()), "<Actor name=\"\"/>");
}

// The order of the attributes is the writer's and not that of the setter calls: in the last case
// the size is set before the scale but appears after it. Whole numbers are written without a
// fraction, so 2 stays "2".
TEST(ActorXml, AttributesAreWrittenOnlyWhenNotDefault) {
    struct Case {
        const char* what;
        std::function<void(Actor&)> set;
        const char* expected;
    } cases[] = {
        {"position and alpha", [](Actor& a) { a.setPosition(1.5f, 2); a.setAlpha(128); }, "name=;pos=1.5,2;alpha=128;"},
        {"pixel anchor", [](Actor& a) { a.setAnchorInPixels(50, 25); }, "name=;anchor=50,25;"},
        {"flags", [](Actor& a) { a.setVisible(false); a.setTouchEnabled(false, false); },
         "name=;visible=false;input=false;inputch=false;"},
        {"geometry order", [](Actor& a) { a.setName("n"); a.setSize(3, 4); a.setScale(2); a.setRotation(0.5f); },
         "name=n;scale=2,2;size=3,4;rotation=0.5;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spActor a(new Actor());
        c.set(*a);
        EXPECT_EQ(attributes(toXml(a.get())), c.expected);
    }
}

TEST(ActorXml, TreeRoundTripRestoresPropertiesAndPriorityOrder) {
    spActor root(new Actor());
    // Contains characters that XML must escape, so writer and parser have to agree on them.
    root->setName("root & <friends>");
    // The fractions used in this test are exact in binary and short in decimal, so the values read
    // back can be compared for plain equality.
    root->setPosition(10, -20.25f);
    root->setSize(300, 200);
    root->setScale(0.5f, 2);
    root->setRotation(1.25f);
    root->setAlpha(7);
    root->setAnchor(0.5f, 1);
    root->setVisible(false);
    spActor a(new Actor());
    a->setName("a");
    a->setTouchEnabled(false);
    spActor b(new Actor());
    b->setName("b");
    b->setTouchChildrenEnabled(false);
    root->addChild(a);
    root->addChild(b);

    const std::string text = toXml(root.get());
    spActor back = fromXml(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName(), "root & <friends>");
    EXPECT_EQ(back->getPosition(), Vector2(10, -20.25f));
    EXPECT_EQ(back->getSize(), Vector2(300, 200));
    EXPECT_EQ(back->getScale(), Vector2(0.5f, 2));
    EXPECT_EQ(back->getRotation(), 1.25f);
    EXPECT_EQ(back->getAlpha(), 7);
    EXPECT_EQ(back->getAnchor(), Vector2(0.5f, 1));
    EXPECT_FALSE(back->getVisible());
    // Fatal on failure, because the lines below dereference the first and last child.
    ASSERT_EQ(back->getNumChildren(), 2);
    EXPECT_EQ(back->getFirstChild()->getName(), "a");
    EXPECT_FALSE(back->getFirstChild()->getTouchEnabled());
    EXPECT_FALSE(back->getLastChild()->getTouchChildrenEnabled());
    // Writing the copy again must give the same text, which also covers written properties that
    // have no check of their own above.
    EXPECT_EQ(toXml(back.get()), text);
}

// A lone number fills x and leaves y at 0. An alpha of 300 keeps its low byte, 300 - 256 = 44, and
// text that is no number reads as 0. "Yes" counts as true in spite of its capital, and an unknown
// attribute is passed over.
TEST(ActorXml, ReadingParsesLeniently) {
    struct Case {
        const char* xml;
        Vector2 pos;
        int alpha;
        bool visible;
    } cases[] = {
        {"<Actor pos=\"7\" alpha=\"300\"/>", {7, 0}, 44, true},
        {"<Actor pos=\"x,y\" alpha=\"junk\" visible=\"no\"/>", {0, 0}, 0, false},
        {"<Actor visible=\"Yes\" unknown=\"1\"/>", {0, 0}, 255, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        spActor a = fromXml(c.xml);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->getPosition(), c.pos);
        EXPECT_EQ(a->getAlpha(), c.alpha);
        EXPECT_EQ(a->getVisible(), c.visible);
    }
}

// The actor already has the position in the XML, so reading it dispatches nothing. The anchor is
// dispatched once although 0,0 is no change for a new actor.
TEST(ActorXml, ReadingDispatchesOnlyRealChangesButAlwaysTheAnchor) {
    spActor a(new Actor());
    // Set before the listeners are added, so this change is not counted.
    a->setPosition(3, 4);
    int positions = 0, anchors = 0;
    a->enableChangeEvents(Actor::kChangePosition | Actor::kChangeAnchor);
    a->addEventListener(Actor::CHANGE_POSITION, EventCallback::fromFunction([&](Event*) { ++positions; }));
    a->addEventListener(Actor::CHANGE_ANCHOR, EventCallback::fromFunction([&](Event*) { ++anchors; }));
    pugi::xml_document doc;
    doc.load_string("<Actor pos=\"3,4\" anchor=\"0,0\"/>");
    DeserializeData data;
    // A pugixml node is a handle into its document, which must stay alive until the read is done.
    data.node = doc.first_child();
    a->deserialize(&data);
    EXPECT_EQ(positions, 0);
    EXPECT_EQ(anchors, 1);
}

// An unknown child is left out while its sibling is still read; an unknown class at the top leaves
// nothing to return, so the pointer is empty.
TEST(ActorXml, UnknownClassesAreSkippedWithAWarning) {
    // Has to exist before the read, since the warning is printed during it.
    scene_test::StdoutCapture capture;
    spActor a = fromXml("<Actor><Bogus name=\"x\"/><Actor name=\"kept\"/></Actor>");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->getNumChildren(), 1);
    EXPECT_EQ(a->getFirstChild()->getName(), "kept");
    EXPECT_NE(capture.text().find("Bogus"), std::string::npos);
    EXPECT_FALSE(fromXml("<Nope/>"));
}

TEST(ActorXml, HostileNestingIsCutOffInsteadOfExhaustingTheStack) {
    std::string text;
    // Must be larger than Actor::kMaxTreeLevels, or nothing would be cut off.
    const int depth = 5000;
    for (int i = 0; i < depth; ++i)
        text += "<Actor>";
    for (int i = 0; i < depth; ++i)
        text += "</Actor>";
    scene_test::StdoutCapture capture;
    spActor a = fromXml(text);
    ASSERT_TRUE(a);
    int levels = 0;
    // Following first children is enough, as no element here has more than one child. The root
    // counts as a level.
    for (Actor* x = a.get(); x; x = x->getFirstChild())
        ++levels;
    // Read down to the depth a tree of actors may have, and not a level more.
    EXPECT_EQ(levels, Actor::kMaxTreeLevels);
    // The reader has to stop by its own limit; the second message belongs to a different refusal,
    // which must not be reached.
    EXPECT_NE(capture.text().find("nested deeper"), std::string::npos);
    EXPECT_EQ(capture.text().find("the actor tree would be deeper"), std::string::npos) << capture.text();
}

namespace {
// An actor class with one attribute of its own and a link to another actor by name. It exercises
// the overrides a derived class needs to survive writing, reading and the link pass.
class Marker : public Actor {
public:
    void serialize(SerializeData* data) override {
        Actor::serialize(data);
        data->node.append_attribute("mark").set_value(mark);
        // Follows the base call so that it replaces the element name set there. The creator picks
        // the class by this name when the text is read back.
        data->node.set_name("Marker");
    }
    void deserialize(const DeserializeData* data) override {
        Actor::deserialize(data);
        mark = data->node.attribute("mark").as_int();
    }
    // Runs as a separate pass once the tree is complete, because the named actor may come later in
    // the document than the one that links to it.
    void deserializeLink(const DeserializeLinkData* data) override {
        // Gives an empty string when the attribute is missing, so elements without a link are
        // skipped.
        const char* target = data->node.attribute("link").as_string();
        if (*target)
            linked = data->root->getDescendant(target, static_cast<ErrorPolicy>(2));
    }
    int mark = 0;
    // Does not own its target, so it is valid just as long as that actor lives.
    Actor* linked = nullptr;
};
}  // namespace

TEST(ActorCreator, RegisteredClassesAreMadeByExactName) {
    creator factory;
    EXPECT_TRUE(factory.create("Actor"));
    EXPECT_FALSE(factory.create("Marker"));
    // The creator was made before this call and still finds the class below, so registration is
    // not copied into a creator when it is built.
    registerActorClass("Marker", makeActorOf<Marker>);
    EXPECT_TRUE(isActorClassRegistered("Marker"));
    EXPECT_TRUE(dynamic_cast<Marker*>(factory.create("Marker").get()));
    EXPECT_FALSE(factory.create("marker"));
    EXPECT_FALSE(factory.create(nullptr));
    EXPECT_EQ(factory.getResource("x"), nullptr);
    EXPECT_EQ(factory.getResAnim("x"), nullptr);

    intrusive_ptr<Marker> m(new Marker());
    m->mark = 42;
    m->addChild(spActor(new Actor()));
    spActor back = fromXml(toXml(m.get()), &factory);
    auto* copy = dynamic_cast<Marker*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mark, 42);
    EXPECT_EQ(copy->getNumChildren(), 1);
    // Registration is shared beyond this creator, so the class is taken out again; the next test
    // registers the same name.
    unregisterActorClass("Marker");
    EXPECT_FALSE(factory.create("Marker"));
}

TEST(ActorCreator, LinkPassPairsActorsWithTheirElements) {
    registerActorClass("Marker", makeActorOf<Marker>);
    const char* xml =
        "<Actor name=\"root\"><Marker name=\"m\" link=\"target\"/><Actor name=\"box\">"
        "<Actor name=\"target\"/></Actor></Actor>";
    // Kept here instead of going through fromXml, since the link pass needs the same document
    // again after the actors are made.
    pugi::xml_document doc;
    doc.load_string(xml);
    creator factory;
    spActor root = deserializeActor(doc.first_child(), &factory);
    ASSERT_TRUE(root);
    // "target" stands after the marker and inside "box", so it did not exist when the marker was
    // read. The pass walks elements and actors together to hand the marker its own element.
    deserializeLinks(doc.first_child(), root.get());
    auto* m = dynamic_cast<Marker*>(root->getChild("m"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->linked, root->getDescendant("target"));
    unregisterActorClass("Marker");
}

TEST(ActorDump, DefaultActorShowsOnlyTypeAndId) {
    spActor a(new Actor());
    // The id differs from object to object, so the expected text is built from the actor itself.
    EXPECT_EQ(a->dump(), "{engine::Actor} id='" + std::to_string(a->getObjectID()) + "'\n");
}

TEST(ActorDump, ItemsAppearInOrderWhenSet) {
    spActor a(new Actor());
    a->setName("hero");
    a->setVisible(false);
    a->setAlpha(9);
    a->setSize(2, 3);
    a->setPriority(4);
    a->setPosition(1, 2);
    // The setter takes radians and the dump prints degrees: half of pi appears as rot=90.
    a->setRotation(1.5707964f);
    const std::string d = a->dump();
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The id that follows varies and is left out.
    EXPECT_EQ(d.rfind("{engine::Actor} name='<div c='ff0000ff'>hero</div>' id='", 0), 0u) << d;
    EXPECT_NE(d.find("\n invisible alpha=9 size=(2,3) priority=4 pos=(1,2) rot=90"), std::string::npos) << d;
}

// 300 characters meet 255 bytes: 254 are stored along with the terminator, while the result is
// still 300. A result of at least the buffer's size therefore means the text was cut.
TEST(SerializeText, BufferIsCutButTheFullLengthReported) {
    char buffer[255];
    const std::string longText(300, 'x');
    EXPECT_EQ(printfToBuffer(buffer, "%s", longText.c_str()), 300);
    EXPECT_EQ(std::strlen(buffer), 254u);
    EXPECT_EQ(printfToBuffer(buffer, "%g,%g", 1.5, 2.0), 5);
    EXPECT_STREQ(buffer, "1.5,2");
    EXPECT_EQ(markupColor("t", Color(0x11223344u)), "<div c='11223344'>t</div>");
}

namespace {
// A creator that knows one animation by id.
class AnimCreator : public creator {
public:
    // Owned by the creator, so pointers handed out by the getters are valid while it lives.
    ResAnim anim;
    // Compares the text and not the pointer; id must not be null.
    Resource* getResource(const char* id) override { return std::string(id) == "hero" ? &anim : nullptr; }
};
}  // namespace

// One override of getResource feeds the getters for the separate kinds. Asking for a font under an
// animation's id gives null instead of a wrongly typed pointer.
TEST(ActorCreator, DerivedResourcesAreOfferedByKind) {
    AnimCreator factory;
    EXPECT_EQ(factory.getResAnim("hero"), &factory.anim);
    EXPECT_EQ(factory.getResFont("hero"), nullptr);
    EXPECT_EQ(factory.getResAnim("villain"), nullptr);
    // Out of the animation's range: the empty frame.
    EXPECT_EQ(factory.getFrame("hero", 3, 3).getW(), 0.0f);
}
