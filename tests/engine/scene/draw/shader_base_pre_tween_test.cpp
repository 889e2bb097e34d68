// Tweening the parameters of a custom shader: the value moves from where it
// was at the start to the target, a shared custom shader advances once per
// frame however many owners update it, and a parameter never set is an error.
#include "engine/scene/draw/shader_base_pre_tween.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/actor.h"
#include "engine/scene/update_id.h"
#include "engine/scene/update_state.h"

namespace {

using engine::intrusive_ptr;
using engine::ShaderTweens;
using engine::Tween;
using engine::TweenUniform;

engine::UpdateState stepOf(int dt) {
    engine::UpdateState state;
    state.dt = dt;
    return state;
}

intrusive_ptr<TweenUniform> uniformTween(const char* name, float target, int duration) {
    intrusive_ptr<TweenUniform> tween(new TweenUniform(name, target));
    tween->init(duration);
    return tween;
}

TEST(TweenUniform, MovesTheParameterFromItsStartValueToTheTarget) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    custom->piece()->setUniform("glow", 2.0f);
    custom->piece()->setUniform("other", 7.0f);
    const auto tween = custom->addTween(uniformTween("glow", 6.0f, 100));
    ASSERT_TRUE(tween);
    EXPECT_FLOAT_EQ(tween->getStart(), 2.0f);

    struct Step {
        int dt;
        float expected;
    };
    const Step steps[] = {{25, 3.0f}, {25, 4.0f}, {50, 6.0f}};
    for (const Step& s : steps) {
        engine::core::nextUpdateId();
        custom->updateTweens(stepOf(s.dt));
        EXPECT_FLOAT_EQ(custom->piece()->getUniform("glow"), s.expected) << "after " << s.dt;
    }
    EXPECT_FLOAT_EQ(custom->piece()->getUniform("other"), 7.0f);
    engine::core::nextUpdateId();
    custom->updateTweens(stepOf(16));
    EXPECT_EQ(custom->countTweens(), 0);
}

// Two actors holding the same custom shader both run its tweens from their
// update; the second call of the same frame must not advance it again.
TEST(TweenUniform, ASharedCustomShaderAdvancesOncePerFrame) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    custom->piece()->setUniform("x", 0.0f);
    custom->addTween(uniformTween("x", 100.0f, 1000));
    for (int frame = 1; frame <= 3; ++frame) {
        engine::core::nextUpdateId();
        custom->updateTweens(stepOf(100));
        custom->updateTweens(stepOf(100));
        EXPECT_FLOAT_EQ(custom->piece()->getUniform("x"), 10.0f * frame) << "frame " << frame;
    }
}

// The same through the actors' update walk: both actors holding the custom shader
// run its tweens, which still advance once per frame.
TEST(TweenUniform, ActorsSharingACustomShaderAdvanceItOncePerFrame) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    custom->piece()->setUniform("x", 0.0f);
    custom->addTween(uniformTween("x", 100.0f, 1000));
    engine::spActor root(new engine::Actor());
    for (int i = 0; i < 2; ++i) {
        engine::spActor holder(new engine::Actor());
        holder->setShaderTweens(custom.get());
        root->addChild(holder);
    }
    for (int frame = 1; frame <= 3; ++frame) {
        engine::core::nextUpdateId();
        root->update(stepOf(100));
        EXPECT_FLOAT_EQ(custom->piece()->getUniform("x"), 10.0f * frame) << "frame " << frame;
    }
}

// The actor draws with the holder's piece; a piece given alone (the same
// one, even) leaves the holder's tweens unrun by that actor.
TEST(TweenUniform, AnActorRunsThePiecesTweensOnlyThroughItsHolder) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    custom->piece()->setUniform("x", 0.0f);
    custom->addTween(uniformTween("x", 100.0f, 1000));
    engine::spActor actor(new engine::Actor());
    actor->setShaderTweens(custom.get());
    EXPECT_EQ(actor->getShaderBasePre(), custom->piece());
    engine::core::nextUpdateId();
    actor->update(stepOf(100));
    EXPECT_FLOAT_EQ(custom->piece()->getUniform("x"), 10.0f);

    actor->setShaderBasePre(custom->piece());
    EXPECT_EQ(actor->getShaderTweens(), nullptr);
    engine::core::nextUpdateId();
    actor->update(stepOf(100));
    EXPECT_FLOAT_EQ(custom->piece()->getUniform("x"), 10.0f);

    actor->setShaderTweens(nullptr);
    EXPECT_EQ(actor->getShaderBasePre(), nullptr);
}

TEST(TweenUniform, AParameterNeverSetIsRefusedAtTheStart) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    try {
        custom->addTween(uniformTween("missing", 1.0f, 100));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "uniform not found");
    }
    EXPECT_EQ(custom->countTweens(), 0);
}

// A delayed tween starts inside the update walk: the error passes out of
// the update, and the tween is not run on later from a start never read.
TEST(TweenUniform, ADelayedStartOnAMissingParameterEndsTheTween) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    intrusive_ptr<TweenUniform> tween(new TweenUniform("late", 5.0f));
    tween->init(100, 1, false, 50);
    ASSERT_TRUE(custom->addTween(tween));
    engine::core::nextUpdateId();
    EXPECT_THROW(custom->updateTweens(stepOf(60)), std::runtime_error);
    EXPECT_EQ(tween->getStatus(), Tween::status_finished);
    custom->piece()->setUniform("late", 1.0f);
    engine::core::nextUpdateId();
    custom->updateTweens(stepOf(60));
    EXPECT_FLOAT_EQ(custom->piece()->getUniform("late"), 1.0f);
    EXPECT_EQ(custom->countTweens(), 0);
}

// A detaching tween asks its client to leave its parent; a custom shader has
// none and stays as it is.
TEST(TweenUniform, ADetachingTweenLeavesTheCustomShaderAsItIs) {
    intrusive_ptr<ShaderTweens> custom(new ShaderTweens);
    custom->piece()->setUniform("x", 0.0f);
    const auto tween = uniformTween("x", 1.0f, 10);
    tween->setDetachActor(true);
    custom->addTween(tween);
    engine::core::nextUpdateId();
    custom->updateTweens(stepOf(20));
    engine::core::nextUpdateId();
    custom->updateTweens(stepOf(20));
    EXPECT_FLOAT_EQ(custom->piece()->getUniform("x"), 1.0f);
    EXPECT_TRUE(custom->piece()->isEnabled());
}

}  // namespace
