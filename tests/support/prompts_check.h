#pragma once

#include <QTest>

#include "support/scripted_prompts.h"

// The end of a widget test function (its cleanup()): every prompt went as scripted and every queued
// answer was used. The prompts are cleared before the check, so that a failing test leaves nothing
// behind for the next test function of the binary.
#define TOMELET_CHECK_PROMPTS(prompts)                                   \
    do {                                                                 \
        const QStringList problems_ = (prompts).takeProblems();          \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_.join("; "))); \
    } while (false)
