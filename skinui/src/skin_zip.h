// Reading files out of the skin zip held in memory, with minizip's zip reader
// over zlib. The zip's bytes belong to the caller and must outlive every read.
#pragma once

#include <string>

class SkinZip {
public:
    void Set(const void* data, unsigned int size);
    bool IsSet() const { return data_ != nullptr && size_ != 0; }
    // Reads a file (name compared without regard to case); false when the zip
    // cannot be opened, the file is missing or its data is damaged.
    bool Read(const std::wstring& name, std::string& bytes) const;

private:
    const unsigned char* data_ = nullptr;
    unsigned int size_ = 0;
};
