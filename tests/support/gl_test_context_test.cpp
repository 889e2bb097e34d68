// The drawing tests' GL context outlives a test before them that ends SDL
// (an engine's release ends with SDL_Quit): the next use makes it again, and
// what reads pixels back works in the new one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"

namespace {

using engine::test::GlKind;

// A 2 x 1 texture of two known texels, read back through the copy program.
std::vector<uint8_t> copiedTexels() {
  const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels);
  std::vector<uint8_t> read = engine::test::readTexture(texture, 2, 1);
  glDeleteTextures(1, &texture);
  return read;
}

struct SdlEnd {
  const char *name;
  std::function<void()> end;
};

class GlContextAfterSdlEnds
    : public testing::TestWithParam<std::tuple<GlKind, SdlEnd>> {};

TEST_P(GlContextAfterSdlEnds, IsMadeAgainAndReadsBack) {
  const auto &[kind, sdlEnd] = GetParam();
  const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 0, 255, 255};
  std::string error;
  if (!engine::test::useGlContext(kind, &error))
    VEK_SKIP_WITHOUT_DISPLAY(error);
  ASSERT_EQ(copiedTexels(), expected);

  sdlEnd.end();
  ASSERT_TRUE(engine::test::useGlContext(kind, &error)) << error;
  EXPECT_EQ(copiedTexels(), expected);
  // Made once more, it is used as it is.
  SDL_GLContext made = SDL_GL_GetCurrentContext();
  ASSERT_TRUE(engine::test::useGlContext(kind, &error)) << error;
  EXPECT_EQ(SDL_GL_GetCurrentContext(), made);
}

// SDL ended, and ended then started again by someone else with a window of
// its own (which may get the number, and the memory, of the one that went).
const SdlEnd kEnds[] = {
    {"quit", [] { SDL_Quit(); }},
    {"video_quit", [] { SDL_QuitSubSystem(SDL_INIT_VIDEO); }},
    {"quit_and_started_again",
     [] {
       SDL_Quit();
       ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
       ASSERT_NE(
           SDL_CreateWindow("someone else's", 0, 0, 64, 64, SDL_WINDOW_HIDDEN),
           nullptr)
           << SDL_GetError();
     }},
};

INSTANTIATE_TEST_SUITE_P(
    Ends, GlContextAfterSdlEnds,
    testing::Combine(testing::Values(GlKind::desktop, GlKind::es),
                     testing::ValuesIn(kEnds)),
    [](const auto &info) {
      return std::string(engine::test::glKindName(std::get<0>(info.param))) +
             "_" + std::get<1>(info.param).name;
    });

} // namespace
