// The pictures of the skin: PNG files of the skin zip, decoded with GDI+ and
// kept scaled (high-quality bicubic) to each size a control asks for, with
// premultiplied alpha. A picture that is missing or cannot be decoded is
// logged once and then drawn as nothing.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <cstdint>

class GdiplusSession;

struct ScaledImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // premultiplied BGRA, top-down
};

class SkinImages {
public:
    SkinImages();
    ~SkinImages();
    SkinImages(const SkinImages&) = delete;
    SkinImages& operator=(const SkinImages&) = delete;

    // The picture at this size, or null when it cannot be had.
    const ScaledImage* Get(const std::wstring& name, int width, int height);
    // Forgets the scaled copies (the window's DPI changed).
    void ClearScaled();

private:
    struct Decoded;
    Decoded* Load(const std::wstring& name);

    // GDI+ lives as long as the pictures decoded with it (declared first, ended last).
    std::unique_ptr<GdiplusSession> session_;
    std::map<std::wstring, std::unique_ptr<Decoded>> decoded_;
    std::set<std::wstring> missing_;
    std::map<std::pair<std::wstring, std::pair<int, int>>, std::unique_ptr<ScaledImage>> scaled_;
};
