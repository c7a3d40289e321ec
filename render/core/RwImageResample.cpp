/*
 * Shrinks or enlarges 32-bit images by averaging, for each destination pixel, the rectangle of
 * source pixels it covers. Step turns the size ratio of an axis into fixed point, SpanOf turns a
 * destination index into a weighted source range, and AreaAverage combines the results of
 * RowAverage with the vertical weights. The four channels, alpha included, are averaged alike and
 * independently. An image of another depth is first expanded to 32 bits in a temporary copy.
 */
#include "render/core/RwImage.h"

#include <cstdint>

namespace {

constexpr float ByteToFraction = 1.0f / 255.0f;

// The source pixels one destination pixel covers along one axis, in 16.16
// fixed point: the first counts from the start to the next whole pixel, the
// last with the end's fraction, those between in full.
struct Span {
    int32_t first;
    int32_t last;
    float firstWeight;
    float lastWeight;
    float length;
};

// Source pixels per destination pixel in 16.16: 3 to 2 gives 1.5 * 65536 = 98304.
int32_t Step(int32_t sourceSize, int32_t destinationSize) {
    return int32_t(float(sourceSize) / float(destinationSize) * 65536.0f);
}

Span SpanOf(int32_t index, int32_t step, int32_t sourceSize) {
    // The product is formed in 64 bits because it can pass the 32-bit range once the source is
    // larger than 32768 pixels.
    const int64_t start = int64_t(index) * step;
    // The - 1 keeps a span that ends on a pixel boundary out of the next pixel. For 3 to 2, index
    // 0 covers 0 to 98303: pixel 0 with weight 1 and pixel 1 with about 0.5, over a length of
    // about 1.5.
    const int64_t end = start + step - 1;
    Span span;
    span.first = int32_t(start >> 16);
    // A step rounded up by the single-precision quotient must not reach past the source.
    span.last = int32_t(end >> 16) < sourceSize ? int32_t(end >> 16) : sourceSize - 1;
    if (span.first > span.last)
        span.first = span.last;
    span.firstWeight = float(65536 - (start & 0xFFFF)) * (1.0f / 65536.0f);
    span.lastWeight = float(end & 0xFFFF) * (1.0f / 65536.0f);
    span.length = float(end - start) * (1.0f / 65536.0f);
    return span;
}

void Fractions(const uint8_t* pixel, float* out) {
    for (int32_t c = 0; c < 4; ++c)
        out[c] = float(pixel[c]) * ByteToFraction;
}

// The horizontal average of one source row over `span`.
void RowAverage(const uint8_t* row, const Span& span, float* out) {
    // A span inside one pixel, common when enlarging, takes that pixel unweighted; the general
    // path would count it twice, as first and as last.
    if (span.first == span.last) {
        Fractions(row + 4 * span.first, out);
        return;
    }
    float value[4];
    Fractions(row + 4 * span.first, value);
    for (int32_t c = 0; c < 4; ++c)
        out[c] = value[c] * span.firstWeight;
    for (int32_t x = span.first + 1; x < span.last; ++x) {
        Fractions(row + 4 * x, value);
        for (int32_t c = 0; c < 4; ++c)
            out[c] += value[c];
    }
    Fractions(row + 4 * span.last, value);
    for (int32_t c = 0; c < 4; ++c)
        out[c] = (out[c] + value[c] * span.lastWeight) / span.length;
}

void AreaAverage(const RwImage* source, const Span& across, const Span& down, float* out) {
    const uint8_t* pixels = source->pixels;
    if (down.first == down.last) {
        RowAverage(pixels + int64_t(down.first) * source->stride, across, out);
        return;
    }
    float value[4];
    // Each row is reduced to one average first, so the vertical pass weighs rows just as
    // RowAverage weighs pixels.
    RowAverage(pixels + int64_t(down.first) * source->stride, across, value);
    for (int32_t c = 0; c < 4; ++c)
        out[c] = value[c] * down.firstWeight;
    for (int32_t y = down.first + 1; y < down.last; ++y) {
        RowAverage(pixels + int64_t(y) * source->stride, across, value);
        for (int32_t c = 0; c < 4; ++c)
            out[c] += value[c];
    }
    RowAverage(pixels + int64_t(down.last) * source->stride, across, value);
    for (int32_t c = 0; c < 4; ++c)
        out[c] = (out[c] + value[c] * down.lastWeight) / down.length;
}

uint8_t ToByte(float fraction) {
    // Adding 0.5 rounds to the nearest byte; the clamp catches averages that float rounding pushes
    // above 1.
    const float value = fraction * 255.0f + 0.5f;
    return value >= 255.0f ? 255 : (value > 0.0f ? uint8_t(value) : 0);
}

}  // namespace

RwImage* RwImageResample(RwImage* destination, const RwImage* source) {
    destination->flags |= source->flags & RwImageGammaCorrected;
    // Empty images end here, before Step would divide by a zero size; the gamma flag has been
    // passed on by then.
    if (destination->width <= 0 || destination->height <= 0 || source->width <= 0 || source->height <= 0)
        return destination;
    const int32_t stepX = Step(source->width, destination->width);
    const int32_t stepY = Step(source->height, destination->height);
    for (int32_t y = 0; y < destination->height; ++y) {
        const Span down = SpanOf(y, stepY, source->height);
        uint8_t* row = destination->pixels + int64_t(y) * destination->stride;
        for (int32_t x = 0; x < destination->width; ++x) {
            const Span across = SpanOf(x, stepX, source->width);
            float value[4];
            AreaAverage(source, across, down, value);
            for (int32_t c = 0; c < 4; ++c)
                row[4 * x + c] = ToByte(value[c]);
        }
    }
    return destination;
}

RwImage* RwImageCreateResample(const RwImage* image, int32_t width, int32_t height) {
    RwImage* result = RwImageCreate(width, height, 32);
    if (!result)
        return nullptr;
    if (!RwImageAllocatePixels(result)) {
        RwImageDestroy(result);
        return nullptr;
    }
    if (image->depth == 32)
        return RwImageResample(result, image);
    // The temporary has the source's own size, so RwImageCopy changes only the depth. It is
    // destroyed on success and failure alike, `result` only on failure.
    RwImage* expanded = RwImageCreate(image->width, image->height, 32);
    if (!expanded) {
        RwImageDestroy(result);
        return nullptr;
    }
    if (!RwImageAllocatePixels(expanded) || !RwImageCopy(expanded, image)) {
        RwImageDestroy(expanded);
        RwImageDestroy(result);
        return nullptr;
    }
    RwImageResample(result, expanded);
    RwImageDestroy(expanded);
    return result;
}
