#include "skin_images.h"

#include <windows.h>
#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "gdiplus_session.h"
#include "skinui/paint_manager.h"

struct SkinImages::Decoded {
    std::string bytes;  // GDI+ may read the stream again while drawing
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
};

namespace {

constexpr long long kLargestScaledPixels = 4096LL * 4096;

bool CopyPixels(Gdiplus::Bitmap& bitmap, ScaledImage& out) {
    Gdiplus::Rect area(0, 0, out.width, out.height);
    Gdiplus::BitmapData data = {};
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return false;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const auto* row = static_cast<const unsigned char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride;
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width], row, static_cast<size_t>(out.width) * 4);
    }
    bitmap.UnlockBits(&data);
    return true;
}

}  // namespace

SkinImages::SkinImages() : session_(std::make_unique<GdiplusSession>()) {}

SkinImages::~SkinImages() {
    scaled_.clear();
    decoded_.clear();
}

SkinImages::Decoded* SkinImages::Load(const std::wstring& name) {
    auto found = decoded_.find(name);
    if (found != decoded_.end()) return found->second.get();
    if (missing_.count(name) || !session_->Started()) return nullptr;
    auto decoded = std::make_unique<Decoded>();
    if (!CPaintManagerUI::LoadZipFile(name, decoded->bytes)) {
        missing_.insert(name);
        return nullptr;
    }
    ComPtr<IStream> stream;
    *stream.Put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(decoded->bytes.data()),
                                      static_cast<UINT>(decoded->bytes.size()));
    if (stream) decoded->bitmap.reset(Gdiplus::Bitmap::FromStream(stream.Get()));
    if (!decoded->bitmap || decoded->bitmap->GetLastStatus() != Gdiplus::Ok || decoded->bitmap->GetWidth() == 0) {
        WriteLog(3, L"skin image cannot be decoded: %s", name.c_str());
        missing_.insert(name);
        return nullptr;
    }
    Decoded* result = decoded.get();
    decoded_[name] = std::move(decoded);
    return result;
}

const ScaledImage* SkinImages::Get(const std::wstring& name, int width, int height) {
    if (name.empty() || width <= 0 || height <= 0) return nullptr;
    // A scaled copy is kept per size: one larger than a 4K screen's worth of
    // pixels comes from a broken skin and would cost more memory than it shows.
    if (static_cast<long long>(width) * height > kLargestScaledPixels) {
        WriteLog(3, L"skin image too large to scale: %s at %dx%d", name.c_str(), width, height);
        return nullptr;
    }
    auto key = std::make_pair(name, std::make_pair(width, height));
    auto found = scaled_.find(key);
    if (found != scaled_.end()) return found->second.get();
    Decoded* decoded = Load(name);
    if (!decoded) return nullptr;

    auto image = std::make_unique<ScaledImage>();
    image->width = width;
    image->height = height;
    Gdiplus::Bitmap& source = *decoded->bitmap;
    bool ok;
    if (static_cast<int>(source.GetWidth()) == width && static_cast<int>(source.GetHeight()) == height) {
        ok = CopyPixels(source, *image);
    } else {
        Gdiplus::Bitmap target(width, height, PixelFormat32bppPARGB);
        Gdiplus::Graphics graphics(&target);
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
        // Edge pixels are mirrored, not faded into transparency, when sampled.
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        graphics.DrawImage(&source, Gdiplus::Rect(0, 0, width, height), 0, 0, static_cast<INT>(source.GetWidth()),
                           static_cast<INT>(source.GetHeight()), Gdiplus::UnitPixel, &attributes);
        ok = CopyPixels(target, *image);
    }
    if (!ok) {
        WriteLog(3, L"skin image cannot be scaled: %s", name.c_str());
        return nullptr;
    }
    const ScaledImage* result = image.get();
    scaled_[key] = std::move(image);
    return result;
}

void SkinImages::ClearScaled() { scaled_.clear(); }
