#pragma once

// Font metrics files and their textures in memory, for the tests, the fuzz
// harness and its seeds: a writer of the three formats, a writer of cell
// textures with separator lines, and the reader's input over both.

#include "render/world/toolkit2d/Rt2DFontMetrics.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace FontMetricsFiles {

// A 32-bit texture: rows of 4-byte pixels.
struct Texture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    void Set(int32_t x, int32_t y, uint32_t colour) { std::memcpy(&pixels[size_t(y * width + x) * 4], &colour, 4); }
};

inline constexpr uint32_t Separator = 0xFF00FF00;
inline constexpr uint32_t Ink = 0xFFFFFFFF;

// Cell rows of height `rowHeight`: a separator in the first column of every
// row start and a separator pixel at the end of each cell on the row's top
// line; `cells[i]` lists the cell widths of row i (separator to separator).
// A row without cells gets the separator at x = 1 (an empty row).
inline Texture CellTexture(int32_t width, int32_t rowHeight, const std::vector<std::vector<int32_t>>& cells) {
    Texture texture;
    texture.width = width;
    texture.height = rowHeight * int32_t(cells.size());
    texture.pixels.assign(size_t(texture.width * texture.height) * 4, 0);
    for (int32_t row = 0; row < int32_t(cells.size()); ++row) {
        const int32_t y = row * rowHeight;
        texture.Set(0, y, Separator);
        int32_t x = 0;
        if (cells[row].empty())
            texture.Set(1, y, Separator);
        for (int32_t w : cells[row]) {
            x += w;
            if (x < width)
                texture.Set(x, y, Separator);
        }
    }
    return texture;
}

// "METRICS1": the texture line, the baseline and one line per glyph (code, left, top, right, bottom).
struct Metrics1Glyph {
    int64_t code, left, top, right, bottom;
};
inline std::string Metrics1(const std::string& names, int32_t baseline, const std::vector<Metrics1Glyph>& glyphs) {
    std::string text = "METRICS1\n" + names + "\n" + std::to_string(baseline) + "\n";
    for (const Metrics1Glyph& g : glyphs)
        text += std::to_string(g.code) + " " + std::to_string(g.left) + " " + std::to_string(g.top) + " " +
                std::to_string(g.right) + " " + std::to_string(g.bottom) + "\n";
    return text;
}

// "METRICS2": per texture its name line, its baseline line and its characters (UTF-8, one line).
struct Metrics2Texture {
    std::string names;
    int32_t baseline;
    std::string characters;
};
inline std::string Metrics2(const std::vector<Metrics2Texture>& textures) {
    std::string text = "METRICS2\n";
    for (const Metrics2Texture& t : textures)
        text += t.names + "\n" + std::to_string(t.baseline) + "\n" + t.characters + "\n";
    return text;
}

// "METRICS3": a name line, then per glyph its character line (a leading space),
// begin, the path commands, a moveto to the advance and end.
struct Metrics3Glyph {
    std::string character;  // UTF-8
    std::vector<std::string> commands;
    float advance;
};
inline std::string Metrics3(const std::string& name, const std::vector<Metrics3Glyph>& glyphs) {
    std::string text = "METRICS3\n" + name + "\n";
    for (const Metrics3Glyph& g : glyphs) {
        text += " " + g.character + "\nbegin\n";
        for (const std::string& command : g.commands)
            text += command + "\n";
        char advance[64];
        std::snprintf(advance, sizeof(advance), "moveto %g 0\n", double(g.advance));
        text += advance;
        text += "end\n";
    }
    return text;
}

// The reader's input: the file's lines (cut as the line reader cuts them)
// and textures by name; with `anyName`, every name answers that texture.
class MemoryInput : public Rt2DFontInput {
public:
    explicit MemoryInput(std::string text) : m_text(std::move(text)) {}

    void AddTexture(const std::string& name, Texture texture) { m_textures[name] = std::move(texture); }
    void AnswerEveryName(Texture texture) { m_any = std::move(texture), m_anyName = true; }
    void AddFile(const std::string& name) { m_files.push_back(name); }

    char* ReadLine(char* buffer, uint32_t size) override {
        if (m_at >= m_text.size() || size == 0)
            return nullptr;
        size_t n = 0;
        while (n + 1 < size && m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '\r' && m_at < m_text.size() && m_text[m_at] == '\n')
                continue;  // CR LF reads as LF
            buffer[n++] = c;
            if (c == '\n')
                break;
        }
        buffer[n] = '\0';
        return buffer;
    }

    bool ReadTexture(const char* name, const char* mask, bool withPixels, Rt2DFontTexture& out) override {
        requests.emplace_back(name, mask ? mask : "");
        const Texture* texture = m_anyName ? &m_any : nullptr;
        if (!texture) {
            auto found = m_textures.find(name);
            if (found == m_textures.end())
                return false;
            texture = &found->second;
        }
        out.texture = nullptr;
        out.width = texture->width;
        out.height = texture->height;
        out.pixels = withPixels ? texture->pixels.data() : nullptr;
        out.stride = texture->width * 4;
        return true;
    }

    bool FileExists(const char* name) override {
        return std::find(m_files.begin(), m_files.end(), name) != m_files.end();
    }

    // The textures asked for: name and mask ("" for none).
    std::vector<std::pair<std::string, std::string>> requests;

private:
    std::string m_text;
    size_t m_at = 0;
    std::map<std::string, Texture> m_textures;
    std::vector<std::string> m_files;
    Texture m_any;
    bool m_anyName = false;
};

// Runs the reader over the text as Rt2DFontReadFile does after opening the file.
inline bool ReadFromFirstLine(Rt2DFont* font, MemoryInput& input) {
    char first[256];
    return input.ReadLine(first, sizeof(first)) && Rt2DFontReadMetrics(font, first, input);
}

// The fuzz harness's input: the file's bytes, a NUL, then the texture every
// name answers (width and height bytes, 1 to 64 each, then its pixels).
inline std::string FuzzInput(const std::string& file, const Texture& texture) {
    std::string bytes = file;
    bytes += '\0';
    bytes += char(texture.width);
    bytes += char(texture.height);
    bytes.append(reinterpret_cast<const char*>(texture.pixels.data()), texture.pixels.size());
    return bytes;
}

}  // namespace FontMetricsFiles
