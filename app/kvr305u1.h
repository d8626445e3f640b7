#pragma once

#include "cellgrid.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TKVR305f1;
}

// The main window: the dot-matrix display and the buttons that change it.
class TKVR305f1 : public QWidget
{
    Q_OBJECT

public:
    explicit TKVR305f1(QWidget *parent = nullptr);
    ~TKVR305f1() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buQuitClick();
    void Button1Click();
    void Button2Click();
    void FormCreate();
    void FormShow();

    void DrawAll();

    void PlaceOnScreen();
    void PlaceOnX11Screen();

    std::unique_ptr<Ui::TKVR305f1> ui;
    TCellGrid clCellColor;
};
