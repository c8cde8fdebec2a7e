#include "bin/brosk/widgets/animation.hpp"

#include <algorithm>

namespace brosk {
namespace {

bool frame_requested = false;

}  // namespace

float animate_bool(ImGuiID id, bool condition, float duration) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const float target = condition ? 1.0f : 0.0f;
  float* value = storage->GetFloatRef(id, -1.0f);
  if (*value < 0.0f) {
    *value = target;
    return target;
  }
  if (*value != target) {
    const float step = duration > 0.0f ? ImGui::GetIO().DeltaTime / duration : 1.0f;
    *value = condition ? std::min(1.0f, *value + step) : std::max(0.0f, *value - step);
    frame_requested = true;
  }
  return *value;
}

bool take_animation_frame_request() {
  const bool requested = frame_requested;
  frame_requested = false;
  return requested;
}

}  // namespace brosk
