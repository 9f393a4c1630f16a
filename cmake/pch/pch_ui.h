// Precompiled for the UI library and the UI tests: pch_core.h plus the widgets most pages use.
#pragma once

#include "cmake/pch/pch_core.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
