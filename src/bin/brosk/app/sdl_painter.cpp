/*
 * Turns the toolkit's draw data into SDL geometry calls and keeps the textures they use.
 * upload_fonts has to succeed before the first render, because it gives the atlas the texture id
 * that text commands carry. The textures belong to the renderer passed in, so the painter must be
 * destroyed before that renderer is.
 */
#include "bin/brosk/app/sdl_painter.hpp"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <cstddef>

namespace brosk {
namespace {

// Returns null when SDL cannot create the texture; otherwise the caller owns it. The pixels are
// copied, four bytes each with no padding between rows.
SDL_Texture* texture_from(SDL_Renderer* renderer, const unsigned char* pixels, int width, int height) {
  // ABGR8888 is the byte order R, G, B, A on a little-endian machine: the toolkit's RGBA32.
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
  // Blending makes the alpha channel count; without it glyphs would appear as filled boxes.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return texture;
}

}  // namespace

SdlPainter::~SdlPainter() {
  if (font_texture_ != nullptr) SDL_DestroyTexture(static_cast<SDL_Texture*>(font_texture_));
  if (extra_texture_ != nullptr) SDL_DestroyTexture(static_cast<SDL_Texture*>(extra_texture_));
}

bool SdlPainter::upload_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  SDL_Texture* texture = texture_from(renderer_, pixels, width, height);
  if (texture == nullptr) return false;
  // The old texture goes only after the new one exists, so a failed upload leaves the previous
  // font texture in use.
  if (font_texture_ != nullptr) SDL_DestroyTexture(static_cast<SDL_Texture*>(font_texture_));
  font_texture_ = texture;
  io.Fonts->SetTexID(static_cast<ImTextureID>(texture));
  return true;
}

// There is one slot for such a texture: a second successful call destroys the first texture, and
// the pointer handed out for it must no longer be drawn.
std::optional<void*> SdlPainter::make_texture(const unsigned char* pixels, int width, int height) {
  SDL_Texture* texture = texture_from(renderer_, pixels, width, height);
  if (texture == nullptr) return std::nullopt;
  if (extra_texture_ != nullptr) SDL_DestroyTexture(static_cast<SDL_Texture*>(extra_texture_));
  extra_texture_ = texture;
  return texture;
}

void SdlPainter::render(const ImDrawData& data) {
  const ImVec2 origin = data.DisplayPos;
  for (int list = 0; list < data.CmdListsCount; ++list) {
    const ImDrawList* commands = data.CmdLists[list];
    const ImDrawVert* vertices = commands->VtxBuffer.Data;
    const ImDrawIdx* indices = commands->IdxBuffer.Data;
    for (const ImDrawCmd& command : commands->CmdBuffer) {
      if (command.UserCallback != nullptr) {
        // ImDrawCallback_ResetRenderState is a marker value, not a function, so it must not be
        // called.
        if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(commands, &command);
        continue;
      }
      const ImVec4 clip = command.ClipRect;
      if (clip.z <= clip.x || clip.w <= clip.y) continue;
      // The toolkit gives two corners, SDL wants a corner and a size: with the origin at 0, a clip
      // of (10, 20, 110, 70) becomes x 10, y 20, width 100, height 50.
      const SDL_Rect rect{static_cast<int>(clip.x - origin.x), static_cast<int>(clip.y - origin.y),
                          static_cast<int>(clip.z - clip.x), static_cast<int>(clip.w - clip.y)};
      SDL_RenderSetClipRect(renderer_, &rect);
      // Indices count from the command's own vertex offset. Position, colour and texture
      // coordinates are interleaved in ImDrawVert, so all three pointers start in this vertex and
      // step by its size.
      const ImDrawVert* first = vertices + command.VtxOffset;
      const auto* xy = reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, pos));
      const auto* uv = reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, uv));
      // The toolkit's colours are RGBA bytes, the layout of SDL_Color.
      const auto* color =
          reinterpret_cast<const SDL_Color*>(reinterpret_cast<const char*>(first) + offsetof(ImDrawVert, col));
      SDL_RenderGeometryRaw(renderer_, static_cast<SDL_Texture*>(command.GetTexID()), xy, sizeof(ImDrawVert), color,
                            sizeof(ImDrawVert), uv, sizeof(ImDrawVert), commands->VtxBuffer.Size - command.VtxOffset,
                            indices + command.IdxOffset, command.ElemCount, sizeof(ImDrawIdx));
    }
  }
  // Lifts the last command's clip so that it does not limit later drawing.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

}  // namespace brosk
