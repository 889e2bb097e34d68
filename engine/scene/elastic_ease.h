#pragma once
// The six elastic eases (ids 101 to 106) that the engine's tweens reach
// through its custom ease function. Single precision throughout, with the
// float power and sine, so that curves match the terminal's figures exactly;
// every other id gives t unchanged (linear).
namespace engine {

float elasticEase(int ease, float t);

}  // namespace engine
