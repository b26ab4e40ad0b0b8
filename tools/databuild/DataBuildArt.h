// Placeholder art: frames drawn from a sprite's name, glyphs rendered with
// FreeType, and the packer that places every image on texture pages.
// Invariant: every image is a pure function of its description (name, size,
// frame, seed, face), and packing depends only on the order and sizes of the
// images, so the pages come out the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArtImage {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

// A frame: a colour hashed from the name, a 1-px border, the frame number
// in a 3x5 digit font and the origin pixel marked. `flat` >= 0 fills the
// frame with that 0xBBGGRR colour and nothing else. `clearInside` leaves
// the inside transparent (border, number and origin kept), for art drawn
// over something the player must still see, as a pane of glass.
ArtImage Art_Frame(const std::string& name, int32_t width, int32_t height, int32_t frame, int32_t xorigin,
                   int32_t yorigin, int32_t flat, bool clearInside = false);
// An identity colour-lookup strip (height N, width N*N), tinted by 0xRRGGBB
// (0xFFFFFF: no tint).
ArtImage Art_LutStrip(int32_t width, int32_t height, uint32_t tint);
// Grey noise from a seed.
ArtImage Art_Noise(int32_t width, int32_t height, uint32_t seed);

// FreeType faces by name ("DejaVuSans", "DejaVuSansMono"...), loaded once.
class ArtFonts {
 public:
  explicit ArtFonts(std::string dir);
  ~ArtFonts();
  ArtFonts(const ArtFonts&) = delete;
  ArtFonts& operator=(const ArtFonts&) = delete;

  struct Glyph {
    uint16_t ch = 0;
    ArtImage image;    // white, alpha = coverage (may be 0 x 0 for a space)
    int32_t left = 0;  // pen to the image's left edge
    int32_t top = 0;   // line top to the image's top edge
    int32_t advance = 0;
  };
  // Renders codes [first, last] at px pixels; a cell font (cellWidth > 0)
  // gets that fixed advance. False with a reason when the face is missing.
  bool Render(const std::string& face, int32_t px, int32_t first, int32_t last, int32_t cellWidth,
              std::vector<Glyph>* out, std::string* error);
  // One glyph centred in a width x height frame (sprite fonts).
  bool GlyphFrame(const std::string& face, uint32_t ch, int32_t width, int32_t height, ArtImage* out,
                  std::string* error);

 private:
  struct Impl;
  Impl* m_impl;
};

// Packs images onto square pages of side `pageSize` (1-px gap). Images are
// placed tallest first, ties in input order. False when one is too big.
struct ArtPlacement {
  int32_t page = -1, x = 0, y = 0;
};
// Images marked in `ownPage` (when given) each take a page of their own,
// after the shared pages.
bool Art_Pack(const std::vector<const ArtImage*>& images, int32_t pageSize, std::vector<ArtPlacement>* placements,
              int32_t* pageCount, std::string* error, const std::vector<bool>* ownPage = nullptr);
// Draws the placed images into pages of pageSize; a page of its own is
// exactly its image's size.
std::vector<ArtImage> Art_ComposePages(const std::vector<const ArtImage*>& images,
                                       const std::vector<ArtPlacement>& placements, int32_t pageCount, int32_t pageSize,
                                       const std::vector<bool>* ownPage = nullptr);
