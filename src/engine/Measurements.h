#pragma once
// Statistics over an image or a rectangle of it, in the image's own channel order.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/ImageDesc.h"
#include "engine/SpaceColor.h"

using THistogram = std::array<uint32_t, 256>;
using THistograms = std::array<THistogram, 4>;

enum class TExtremeMode { Lightest, Darkest };

uint8_t ChannelMax(const TColorQuad& q, int channels = 3);
uint8_t ChannelMin(const TColorQuad& q, int channels = 3);

// A rectangle is clipped to the image; no rectangle means the whole image.
TColorQuad RegionExtremePixel(const TImageDesc& image, const std::optional<TRect>& rect, TExtremeMode mode,
                              bool unclippedOnly);
TColorQuad RegionAverage(const TImageDesc& image, const std::optional<TRect>& rect);
void OrderFilteredHistogram(const TImageDesc& image, const std::optional<TRect>& rect, bool filter,
                            bool clear, THistograms& histograms);
int ChannelOrderClass(uint8_t a, uint8_t b, uint8_t c);
uint8_t HistogramMean(const THistogram& h);
uint8_t HistogramEdgeLevel(const THistogram& h, uint16_t threshold, bool fromDark);
void AutoWhiteBlack(const TImageDesc& image, uint16_t nWhite, uint16_t nBlack, bool unclippedWhite,
                    bool unclippedBlack, TColorQuad& white, TColorQuad& black);
void ImageLightDarkPoints(const TImageDesc& image, TColorQuad& light, TColorQuad& dark);
