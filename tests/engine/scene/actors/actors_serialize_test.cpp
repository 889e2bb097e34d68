// The standard actors in XML: element names and attributes written, values
// read back through the creator, and the mask link resolved after a tree is
// read (refusing an actor that is not a sprite).
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "actors_test_support.h"
#include "engine/res/res_anim.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/actors/box9_sprite.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/masked_sprite.h"
#include "engine/scene/actors/sprite.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;

// Flattens a node to its name and " key=value" pairs in document order, without quotes. A
// comparison therefore checks which attributes are written and their order as well as the values;
// an empty name shows as "name=".
std::string attributesOf(pugi::xml_node node) {
    std::string out = node.name();
    for (pugi::xml_attribute a : node.attributes())
        out += std::string(" ") + a.name() + "=" + a.value();
    return out;
}

std::string written(Actor& actor) {
    pugi::xml_document doc;
    // The document owns the node and dies with this function, so the text is copied out before
    // returning.
    return attributesOf(serializeActor(&actor, doc, false));
}

TEST(ActorsSerialize, ElementsAndTheirAttributes) {
    spSprite sprite(new Sprite());
    spSprite styled(new Sprite());
    styled->setColor(Color(255, 0, 0, 128));
    styled->setBlendMode(blend_add);
    styled->setFlipped(true, true);
    spColorRectSprite rect(new ColorRectSprite());
    rect->setColor(Color(0, 255, 0));
    rect->setFlippedX(true);
    spClipRectActor clip(new ClipRectActor());
    spMaskedSprite masked(new MaskedSprite());
    spBox9Sprite box(new Box9Sprite());
    box->setSize(30, 20);

    struct Case {
        Actor* actor;
        const char* expected;
    };
    // Colours are written as rrggbbaa, so red with alpha 128 gives ff000080, and the blend mode as
    // a decimal number: 65537 is 0x10001. Properties left at their defaults are not written, which
    // is why the plain sprite has nothing but its name.
    const Case cases[] = {
        {sprite.get(), "Sprite name="},
        {styled.get(), "Sprite name= color=ff000080 blend=65537 flipX=true flipY=true"},
        // Only the style: no frame and no flips.
        {rect.get(), "ColorRectSprite name= color=00ff00ff"},
        {clip.get(), "ClipRectActor name="},
        {masked.get(), "MaskedSprite name="},
        {box.get(), "Box9Sprite name= size=30,20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(*c.actor), c.expected);
}

// Every class is known to the creator under the name it writes.
TEST(ActorsSerialize, TheCreatorMakesEachClassByItsElementName) {
    creator factory;
    for (const char* name : {"Sprite", "ColorRectSprite", "ClipRectActor", "MaskedSprite", "Box9Sprite", "ProgressBar",
                             "Polygon", "SlidingActor"}) {
        spActor made = factory.create(name);
        ASSERT_TRUE(made) << name;
        pugi::xml_document doc;
        // Writing the new actor again closes the circle: a class made under one name but written
        // under another would not come back from its own XML.
        EXPECT_STREQ(serializeActor(made.get(), doc, false).name(), name);
    }
    // A name the creator does not know gives an empty pointer, not a plain actor in its place.
    EXPECT_FALSE(factory.create("VStyleActor"));
    EXPECT_FALSE(factory.create("Button"));
}

TEST(ActorsSerialize, ReadingStyleAndFlips) {
    struct Case {
        const char* xml;
        Color color;
        uint32_t blend;
        bool flipX, flipY;
    };
    // Six digits leave the alpha at 255, eight set it, and three are not read as a colour, so
    // white stays. The blend number is decimal in the XML: 262149 is 0x40005. Without the
    // attribute the mode is 0x10005.
    const Case cases[] = {
        {"<Sprite/>", Color::white(), 0x10005, false, false},
        {"<Sprite color='ff0000'/>", Color(255, 0, 0, 255), 0x10005, false, false},
        {"<Sprite color='abc'/>", Color::white(), 0x10005, false, false},
        {"<Sprite color='11223344' blend='262149' flipY='true'/>", Color(0x11, 0x22, 0x33, 0x44), 0x40005, false,
         true},
    };
    creator factory;
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        spActor actor = deserializeActor(doc.first_child(), &factory);
        // The creator hands back a plain actor pointer. The cast proves the class and gives access
        // to the sprite's getters; it is borrowed from `actor`, which must stay alive for the
        // checks.
        auto* sprite = dynamic_cast<Sprite*>(actor.get());
        ASSERT_NE(sprite, nullptr) << c.xml;
        EXPECT_EQ(sprite->getColor(), c.color) << c.xml;
        EXPECT_EQ(uint32_t(sprite->getBlendMode()), c.blend) << c.xml;
        EXPECT_EQ(sprite->isFlippedX(), c.flipX) << c.xml;
        EXPECT_EQ(sprite->isFlippedY(), c.flipY) << c.xml;
    }
}

// The animation is written as "collection:name" (the collection being the
// parent of its atlas) with its cell; the size comes from the frame and is
// not written. A creator that knows the id shows the same cell again.
TEST(ActorsSerialize, ASpriteNamesItsAnimationAndCell) {
    intrusive_ptr<actors_test::CountingAtlas> collection(new actors_test::CountingAtlas());
    collection->setName("ui");
    intrusive_ptr<actors_test::CountingAtlas> atlas(new actors_test::CountingAtlas());
    // The id is built by climbing from the animation to its atlas and on to the collection, so
    // both parent links are needed to get "ui:arrow". The atlas has no name here and adds nothing
    // to the id.
    atlas->setParent(collection.get());
    intrusive_ptr<ResAnim> anim = actors_test::makeAnim(atlas.get(), 3, 2, 12, 8);
    anim->setName("arrow");
    anim->setParent(atlas.get());

    spSprite sprite(new Sprite());
    // Columns and rows count from 0, so (2, 1) is the last cell of the 3 by 2 animation. A cell
    // other than the first shows that both numbers survive the round trip.
    sprite->setResAnim(anim.get(), 2, 1);
    sprite->setFlippedX(true);
    EXPECT_EQ(written(*sprite), "Sprite name= resanim=ui:arrow column=2 row=1 flipX=true");

    // Stands in for a creator with loaded resources: it answers for one id and gives null for
    // others. It borrows the animation, which the test holds for longer than the finder lives.
    class Finder : public creator {
    public:
        explicit Finder(ResAnim* anim) : _anim(anim) {}
        Resource* getResource(const char* id) override {
            return std::string(id) == "ui:arrow" ? _anim : nullptr;
        }

    private:
        ResAnim* _anim;
    };
    Finder finder(anim.get());
    pugi::xml_document doc;
    spActor read = deserializeActor(serializeActor(sprite.get(), doc, false), &finder);
    auto* back = dynamic_cast<Sprite*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getResAnim(), anim.get());
    EXPECT_EQ(back->getColumn(), 2);
    EXPECT_EQ(back->getRow(), 1);
    EXPECT_EQ(back->getSize(), Vector2(12, 8));
    EXPECT_TRUE(back->isFlippedX());

    // Unknown to the creator: the empty frame, size 0 by 0.
    creator plain;
    // The same node is read a second time, now without the resource. The assignment lets go of the
    // first actor, so `back` must not be used from here on.
    read = deserializeActor(doc.first_child(), &plain);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSize(), Vector2(0, 0));
}

TEST(ActorsSerialize, AClipRectActorReadBackClipsAgain) {
    spClipRectActor clip(new ClipRectActor());
    // Turned off before writing, so that the check can tell a stored setting from a default:
    // clipping does not survive the trip, and the actor read back has it on.
    clip->setClipping(false);
    pugi::xml_document doc;
    pugi::xml_node node = serializeActor(clip.get(), doc, false);
    creator factory;
    spActor read = deserializeActor(node, &factory);
    auto* back = dynamic_cast<ClipRectActor*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->getClipping());
}

TEST(ActorsSerialize, ANineSliceSpriteKeepsItsSize) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<Box9Sprite size='40,12'/>"));
    creator factory;
    spActor read = deserializeActor(doc.first_child(), &factory);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSize(), Vector2(40, 12));
}

// A tree with a masked sprite naming its mask: found and a sprite, taken;
// missing, cleared; not a sprite, refused with a log line. Without the
// attribute the mask set before stays.
TEST(ActorsSerialize, TheMaskLinkFindsASpriteOfTheTree) {
    struct Case {
        const char* xml;
        const char* maskName;  // expected mask, or null
        bool logged;
    };
    const Case cases[] = {
        {"<Actor><MaskedSprite name='m'/></Actor>", "before", false},
        {"<Actor><MaskedSprite name='m' mask='shape'/><Sprite name='shape'/></Actor>", "shape", false},
        {"<Actor><MaskedSprite name='m' mask='nobody'/></Actor>", nullptr, false},
        {"<Actor><MaskedSprite name='m' mask='box'/><Actor name='box'/></Actor>", nullptr, true},
    };
    creator factory;
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml)) << c.xml;
        spActor root = deserializeActor(doc.first_child(), &factory);
        ASSERT_TRUE(root) << c.xml;
        auto* masked = root->getDescendantT<MaskedSprite>("m", Silent);
        ASSERT_NE(masked, nullptr) << c.xml;
        // Each case starts with a known mask and the red channel flag on. That makes the three
        // outcomes distinct: untouched leaves both, while a mask taken or cleared changes them.
        spSprite before(new Sprite());
        before->setName("before");
        masked->setMask(before, true);
        test_support::StdoutCapture capture;
        // Links are resolved in a second pass over the finished tree, because a mask may come
        // after the sprite that names it, as `shape` does. The capture starts just before, so the
        // log holds only what this pass prints.
        deserializeLinks(doc.first_child(), root.get());
        const std::string log = capture.text();
        if (c.maskName) {
            ASSERT_TRUE(masked->getMask()) << c.xml;
            EXPECT_EQ(masked->getMask()->getName(), c.maskName) << c.xml;
        } else {
            EXPECT_FALSE(masked->getMask()) << c.xml;
        }
        // The flag stays on only where the earlier mask stays. Taking a mask from the XML turns it
        // off, and so does clearing.
        EXPECT_EQ(masked->getUseRChannel(), masked->getMask() == before) << c.xml;
        EXPECT_EQ(log.find("not a sprite") != std::string::npos, c.logged) << c.xml << ": " << log;
    }
}

TEST(ActorsSerialize, AClonedMaskedSpriteKeepsTheChannelButNotTheMask) {
    spMaskedSprite masked(new MaskedSprite());
    masked->setMask(spSprite(new Sprite()), true);
    // The mask is a link to another actor, so the copy starts without one, while the channel flag
    // is the sprite's own setting and is copied. `copy` owns the new actor; the cast below only
    // views it.
    spActor copy = masked->clone();
    auto* clone = dynamic_cast<MaskedSprite*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->getMask());
    EXPECT_TRUE(clone->getUseRChannel());
}

}  // namespace
