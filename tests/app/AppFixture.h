#pragma once
// The tool in a temporary program folder with scripted services, photos generated here, and a
// libjpeg reader for what it saves.

#include "app/PSFor.h"
#include "app/ProgramFolder.h"
#include "tools/support/ScriptedServices.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct DecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    QColor at(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return QColor(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

// libjpeg's own decoding; false when the file is no JPEG.
bool decodeJpeg(const std::string& path, DecodedJpeg& out);
// The colour of the block pattern at a photo pixel: 500-pixel blocks, distinct per block.
QColor blockColour(int x, int y);
QImage blockPhoto(int width, int height);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string folderPath() const { return folder.path().toStdString(); }
    std::string photoPath(const std::string& name) const { return folderPath() + "/in/" + name; }
    // A working copy of the tool under test, in its own folder inside TmpPho.
    std::string tmpPho(const std::string& name) const { return window->workingFolder() + "/" + name; }
    // Scripts the open dialog to return these names from the input folder.
    void answerOpen(const std::vector<std::string>& names);
    void answerSave(const std::string& name);
    // Saves the crop under this name in the program folder, confirmed in the quality window, and
    // decodes what was written; false when no JPEG came out.
    bool saveAndDecode(const std::string& name, DecodedJpeg& saved) { return saveAndDecode(*window, name, saved); }
    bool saveAndDecode(PSFor& tool, const std::string& name, DecodedJpeg& saved);
    void importPhotos(const std::vector<std::string>& names);
    void selectRowAndFrame(int row);
    // A left click at the centre of the control's place, delivered to the window as a person's
    // click is: it reaches whatever widget lies on top there.
    void clickAtPlaceOf(QWidget& control);
    void clickAt(QWidget& control, QPoint place);
    // A click on the catalogue row, where the list shows it.
    void clickListRow(int row) { clickListRow(*window, row); }
    void clickListRow(PSFor& tool, int row);
    void screenshot(QWidget& window, const std::string& name);
    // Files and folders under TmpPho, at any depth.
    int tmpPhoEntryCount() const;

    QTemporaryDir folder;
    std::unique_ptr<forms::ScriptedServices> services;
    std::unique_ptr<PSFor> window;
};
