// The GL context and the standard-material scene of the render tests, for
// the text tests that draw for real.
#include "tests/engine/render/gl_test_context.cpp"
#include "tests/engine/render/std_material_fixture.cpp"
