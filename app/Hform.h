#pragma once
// The standard size list: reference texts of common ID-photo sizes and what DPI means.

#include "forms/Form.h"
#include "forms/ListBox.h"

#include <array>

class Hform : public forms::Form {
public:
    static constexpr int rowCount = 32;
    static const std::array<const char*, rowCount>& rows();

    explicit Hform(QWidget* parent = nullptr);

    forms::ListBox* List1;
};
