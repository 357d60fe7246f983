#pragma once
// Test doubles for the button: a surface over a QImage, a recording surface with fixed text
// metrics, a host with a hand-ticked timer and an injected cursor, a case-insensitive store.

#include "controls/ButtonPropertyStore.h"
#include "controls/ButtonSurface.h"
#include "controls/StylerButton.h"
#include "controls/StylerButtonHost.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

inline int32_t rgbOf(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// The window's pixels as an opaque 32-bit image; starts in the host's background grey.
class ImageSurface : public ButtonSurface {
public:
    static constexpr int32_t initialBackground = 240 + 256 * 240 + 65536 * 240;
    static constexpr winstub::HDC surfaceDC = 0x7F000001;

    ImageSurface(int width, int height, int32_t background = initialBackground)
        : image(width, height, QImage::Format_RGB32)
        , m_background(background)
    {
        Cls();
    }

    QImage image;
    RegionRects region;
    int regionChanges = 0;

    float ScaleWidth() const override { return float(image.width()); }
    float ScaleHeight() const override { return float(image.height()); }
    winstub::HDC hDC() const override { return surfaceDC; }
    PixelView pixels() override
    {
        return {image.bits(), image.width(), image.height(), image.bytesPerLine(), 0xFF};
    }
    void setForeColor(int32_t colour) override { m_foreground = colour; }
    int32_t ForeColor() const override { return m_foreground; }
    void setBackColor(int32_t colour) override
    {
        m_background = colour;
        Cls();
    }
    int32_t BackColor() const override { return m_background; }
    void Cls() override { image.fill(qColor(m_background)); }
    bool setFont(const std::shared_ptr<ButtonFont>& font) override
    {
        if (!font)
            return false;
        m_font = QFont(QString::fromStdString(font->Name));
        m_font.setPointSizeF(font->Size);
        m_font.setBold(font->Bold);
        return true;
    }
    float TextWidth(const std::string& text) override
    {
        return float(QFontMetricsF(m_font, &image).horizontalAdvance(QString::fromStdString(text)));
    }
    float TextHeight(const std::string&) override { return float(QFontMetricsF(m_font, &image).height()); }
    void Print(int32_t x, int32_t y, const std::string& text) override
    {
        QPainter painter(&image);
        painter.setFont(m_font);
        painter.setPen(qColor(m_foreground));
        painter.drawText(QPointF(x, y + QFontMetricsF(m_font, &image).ascent()), QString::fromStdString(text));
    }
    void setWindowRegion(const RegionRects& rects) override
    {
        region = rects;
        ++regionChanges;
    }

    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    static QColor qColor(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

    bool regionContains(int x, int y) const
    {
        return std::any_of(region.begin(), region.end(), [&](const winstub::RECT& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    }

private:
    int32_t m_foreground = 0;
    int32_t m_background;
    QFont m_font;
};

// Records every print with its colour; text metrics are fixed so positions are exact.
class RecordingSurface : public ImageSurface {
public:
    struct Printed {
        int32_t x;
        int32_t y;
        int32_t colour;
        std::string text;
        bool operator==(const Printed&) const = default;
    };

    RecordingSurface(int width, int height, float textWidth, float textHeight)
        : ImageSurface(width, height)
        , m_textWidth(textWidth)
        , m_textHeight(textHeight)
    {
    }

    std::vector<Printed> prints;

    float TextWidth(const std::string&) override { return m_textWidth; }
    float TextHeight(const std::string&) override { return m_textHeight; }
    void Print(int32_t x, int32_t y, const std::string& text) override { prints.push_back({x, y, ForeColor(), text}); }

private:
    float m_textWidth;
    float m_textHeight;
};

class FakeHost : public StylerButtonHost {
public:
    struct Box {
        std::string prompt;
        int buttons;
        std::string title;
    };

    bool runMode = true;
    std::string displayName = "StylerButton7";
    std::shared_ptr<ButtonFont> font = std::make_shared<ButtonFont>();
    std::vector<std::string> notifications;
    std::vector<Box> boxes;
    bool timerActive = false;
    int timerInterval = 0;
    winstub::POINT cursor{500, 300};
    bool cursorOverOwnWindow = false;
    std::function<void()> onTimerStopped;

    bool UserMode() const override { return runMode; }
    std::string DisplayName() const override { return displayName; }
    std::shared_ptr<ButtonFont> Font() const override { return font; }
    std::string ExecutableName() const override { return "Snipwell"; }
    void PropertyChanged(const std::string& name) override { notifications.push_back(name); }
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override
    {
        boxes.push_back({prompt, buttons, title});
        return 1;
    }
    void startTimer(int interval) override
    {
        timerActive = true;
        timerInterval = interval;
    }
    void stopTimer() override { timerActive = false; }
    winstub::POINT cursorPos() override { return cursor; }
    bool isOwnWindowAt(const winstub::POINT&) override { return cursorOverOwnWindow; }

    // One tick of the 50 ms timer, as the event loop would deliver it.
    void tick(StylerButton& button)
    {
        if (timerActive)
            button.tmrCheck_Timer();
    }
};

// Keys match without regard to case; a value equal to its default is not written.
class MapStore : public ButtonPropertyStore {
public:
    std::map<std::string, PropertyValue> values;
    std::vector<std::string> writtenKeys;

    static std::string lower(std::string key)
    {
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return key;
    }
    static bool sameValue(const PropertyValue& a, const PropertyValue& b)
    {
        const auto* fontA = std::get_if<std::shared_ptr<ButtonFont>>(&a);
        const auto* fontB = std::get_if<std::shared_ptr<ButtonFont>>(&b);
        if (fontA && fontB)
            return (*fontA && *fontB) ? **fontA == **fontB : *fontA == *fontB;
        return a == b;
    }

    void set(const std::string& key, const PropertyValue& value) { values[lower(key)] = value; }

    PropertyValue ReadProperty(const std::string& name, const PropertyValue& defaultValue) override
    {
        const auto found = values.find(lower(name));
        return found == values.end() ? defaultValue : found->second;
    }
    void WriteProperty(const std::string& name, const PropertyValue& value, const PropertyValue& defaultValue) override
    {
        if (sameValue(value, defaultValue))
            return;
        values[lower(name)] = value;
        writtenKeys.push_back(name);
    }
};

inline std::string describe(const QColor& c)
{
    return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue()) + ")";
}
