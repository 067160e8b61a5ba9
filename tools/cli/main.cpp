// SPDX-License-Identifier: MIT
// corrodat-cli: the core library's jobs without a window. It parses the
// command line, runs one command through the core and prints the result;
// see usageText() for the commands.

#include "cliargs.h"
#include "clicommands.h"
#include "clioperator.h"
#include "consoletext.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The same names as the program, so that the per-user data folder is
    // the program's own.
    QCoreApplication::setApplicationName(QStringLiteral("Corrodat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corrodat"));

    const cli::CliOptions options = cli::parseCliArguments(QCoreApplication::arguments());
    // --help and --version answer without the analyzer, whatever else the
    // line holds; after a command, --help is that command's usage.
    if (options.help) {
        const QString text =
            !options.command ? cli::usageText() : cli::commandUsageText(*options.command);
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    if (options.completion) {
        std::fputs(cli::bashCompletionText().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(cli::versionText().toUtf8().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        // The error may quote an argument (a Cyrillic file name).
        cli::writeText(stderr, cli::usageErrorText(options.error, options.command).toUtf8());
        return 2;
    }
    cli::CliOperator op(options.verbose);
    return cli::runCommand(options, op);
}
