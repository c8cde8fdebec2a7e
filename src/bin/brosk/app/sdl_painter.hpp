// Painting the toolkit's frames with SDL's 2D renderer, for the window shell that falls back to it.
#pragma once

#include <optional>

struct SDL_Renderer;
struct ImDrawData;

namespace brosk {

// Owns the font texture it makes from the current context's atlas. Window thread only.
class SdlPainter {
 public:
  explicit SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~SdlPainter();
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  // Uploads the current context's font atlas (after the fonts are installed); false when the renderer
  // refuses the texture.
  bool upload_fonts();
  // Draws the frame's lists, clipped as the toolkit asks.
  void render(const ImDrawData& data);
  // A texture of straight-alpha RGBA pixels, owned by this painter; nothing when it cannot be made.
  std::optional<void*> make_texture(const unsigned char* pixels, int width, int height);

 private:
  SDL_Renderer* renderer_;
  void* font_texture_ = nullptr;
  void* extra_texture_ = nullptr;
};

}  // namespace brosk
