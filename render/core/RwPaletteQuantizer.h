#pragma once

#include "render/core/RwImage.h"
#include "render/core/RwTypes.h"

#include <cstdint>

// The palette quantiser: builds a palette of at most 256 colours from the
// colours of one or several images and maps the images onto it. Colours are
// sorted into a sparse 16-ary tree over the top 6 bits of red, green, blue and
// alpha (one cell per leaf) in a perceptually weighted space; when there are
// more cells than palette entries the cell grid is cut into boxes of low
// summed variance. The result depends only on the colours and weights added,
// never on addresses or timing. The caller owns the working state for one
// palettisation: Init, add images, make the palette, map, Term.

struct RwPaletteQuantizerNode;
struct RwFreeList;

constexpr int32_t RwPaletteQuantizerMaxColours = 256;

// Statistics of a set of weighted colours: total weight, weighted sums of the
// four channels, variance, and the palette index of a leaf.
struct RwPaletteQuantizerStats {
    float weight;
    float sums[4];
    float variance;
    uint8_t index;
};

// A box of cells: lower corner inclusive, upper corner exclusive (red, green, blue, alpha).
struct RwPaletteQuantizerBox {
    int32_t lower[4];
    int32_t upper[4];
};

struct RwPaletteQuantizer {
    RwPaletteQuantizerBox boxes[RwPaletteQuantizerMaxColours];
    float boxVariances[RwPaletteQuantizerMaxColours];
    RwPaletteQuantizerStats boxStats[RwPaletteQuantizerMaxColours];
    RwPaletteQuantizerNode* root;
    RwFreeList* nodeFreeList;
};

// An empty tree; false (0x80000013) when the nodes cannot be had.
RwBool RwPaletteQuantizerInit(RwPaletteQuantizer* quantizer);
// Adds every pixel's colour (its palette entry when indexed) with `weight`;
// images of other depths add nothing.
void RwPaletteQuantizerAddImage(RwPaletteQuantizer* quantizer, const RwImage* image, float weight);
// Fills `palette` (`count` entries, at most 256 are used) and labels every
// cell; answers the number of cells when they fit, else `count`. Entries no
// cell or box was made for are 0.
int32_t RwPaletteQuantizerMakePalette(RwRGBA* palette, int32_t count, RwPaletteQuantizer* quantizer);
// Writes one index byte per pixel of `image`; colours never added map to 0.
void RwPaletteQuantizerMapImage(uint8_t* pixels, int32_t stride, const RwPaletteQuantizer* quantizer,
                                const RwImage* image);
RwBool RwPaletteQuantizerTerm(RwPaletteQuantizer* quantizer);

// Replaces `*image` by an indexed image of depth 4 or 8 with its own palette;
// false leaves it unchanged.
RwBool RwImagePalettize(RwImage** image, int32_t depth);
// Gives `count` images one palette of 2^depth colours written to `palette`:
// images indexed at `depth` that already share one are left as they are
// (their palette is copied out); otherwise each is
// replaced by an indexed image using `palette` (which it does not own), and
// the old one destroyed unless it is `keep`.
RwBool RwImagesPalettizeShared(RwImage** images, int32_t count, RwRGBA* palette, const RwImage* keep,
                               int32_t depth);
