#pragma once

#include "ui/base/prompts.h"

namespace tomelet::bench {

// The benchmarks ask the user nothing: every prompt is answered No or Cancel.
class SilentPrompts : public Prompts {
public:
    using Prompts::message;
    MessageAnswer message(const QString&, MessageButtons, const QString&, MessageAnswer) override {
        return MessageAnswer::No;
    }
    QString input(const QString&, const QString&, const QString&) override { return QString(); }
    QString openFileName() override { return QString(); }
    void chooseFont(QString&, double&) override {}
};

}  // namespace tomelet::bench
