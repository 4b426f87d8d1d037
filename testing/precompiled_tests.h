#pragma once
// Headers nearly every test file includes, on top of the App library's own: precompiled once for all
// test programs, since parsing GoogleTest, Qt and the JSON library again per file dominated their build.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "../app/src/shared/core/precompiled.h"
