#pragma once
// The cropping examples: one of three example pictures, chosen with three buttons.

#include "app/CommandButton.h"
#include "forms/Form.h"
#include "forms/Image.h"
#include "forms/Label.h"

#include <array>

class IDfor : public forms::Form {
public:
    explicit IDfor(QWidget* parent = nullptr);

    void showOnly(int example);

    forms::Label* Label1;
    CommandButton* ID1com;
    CommandButton* ID2com;
    CommandButton* ID3com;
    CommandButton* Ccom;
    std::array<forms::Image*, 3> Images{};   // Image1..Image3
};
