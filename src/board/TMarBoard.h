#pragma once

#include "board/TMarCustomBoard.h"

// The board as the host places it: everything of TMarCustomBoard, nothing added.
class TMarBoard : public TMarCustomBoard {
    Q_OBJECT
public:
    using TMarCustomBoard::TMarCustomBoard;
};
