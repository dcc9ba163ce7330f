/*
 * Command line front end for the simulator: it turns the arguments into Simulator::Options, runs
 * the simulation once and writes the results. Values are checked before the run starts, and the
 * first bad one ends the program with a message on stderr and exit code 2. After the run the
 * requested files are written first, then the summary and the optional report go to stdout. The
 * kind of Qt application depends on whether a chart is wanted, which has to be known before the
 * parser can run.
 */
#include "Simulator.h"
#include "core/SaveCode.h"

#include "ui/kit/Fonts.h"
#include "core/GameState.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Returns the exit code so that callers can write "return fail(...)". Messages go to stderr, which
// leaves stdout to the results.
int fail(const QString& message)
{
    std::fprintf(stderr, "zerbostan-sim: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing the chart needs a GUI application; it never opens a window.
    const bool wants_chart = [&] {
        // Scanned by hand because the parser needs an application object, and which one to create
        // is the very question. The prefix test also catches the form --chart=FILE.
        for (int i = 1; i < argc; ++i)
            if (QByteArray(argv[i]).startsWith("--chart"))
                return true;
        return false;
    }();
    // Has to happen before the QGuiApplication is constructed, which is when Qt picks its platform
    // plugin. A platform already set in the environment is kept.
    if (wants_chart && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = wants_chart ? std::make_unique<QGuiApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zerbostan-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the game's economy headless and reports where it ends."));
    parser.addHelpOption();
    const QCommandLineOption seconds_opt("seconds", "Simulated seconds.", "S");
    const QCommandLineOption days_opt("days", "Simulated game days (75 s each).", "N");
    const QCommandLineOption dt_opt("dt", "Frame length in seconds (default 0.25).", "D", "0.25");
    const QCommandLineOption seed_opt("seed", "Seed of the random source (default 1).", "N", "1");
    const QCommandLineOption now_opt("now", "Unix time at the start (default: the system clock).", "UNIX");
    const QCommandLineOption save_opt("save", "Start from this save file or save code, as the game does at launch.",
                                      "FILE");
    const QCommandLineOption strategy_opt("strategy", "idle (never acts) or greedy.", "idle|greedy", "idle");
    const QCommandLineOption lang_opt("lang", "Language of the game's texts: tr or en.", "tr|en", "tr");
    const QCommandLineOption json_opt("json", "Print the end state as one JSON object.");
    const QCommandLineOption csv_opt("csv", "Write one row per simulated second.", "FILE");
    const QCommandLineOption chart_opt("chart", "Draw cash and net rate over time as a PNG.", "FILE.png");
    const QCommandLineOption write_save_opt("write-save", "Write the end state as a save file.", "FILE");
    const QCommandLineOption override_opt("override", "Apply this configuration override first, as the updater does.",
                                          "FILE");
    const QCommandLineOption report_opt("report", "Print when each title and branch came and each day's net rate.");
    const QCommandLineOption write_code_opt("write-code", "Write the end state as a save code, as the game exports it.",
                                            "FILE");
    parser.addOptions({seconds_opt, days_opt, dt_opt, seed_opt, now_opt, save_opt, strategy_opt, lang_opt, json_opt,
                       csv_opt, chart_opt, write_save_opt, write_code_opt, override_opt, report_opt});
    // Prints the help or reports an unknown option and ends the program by itself in those cases,
    // so the code below only has to check values.
    parser.process(*app);

    Simulator::Options options;
    bool ok = true;
    if (parser.isSet(seconds_opt) && parser.isSet(days_opt))
        return fail(QStringLiteral("give --seconds or --days, not both"));
    if (parser.isSet(days_opt)) {
        const double days = parser.value(days_opt).toDouble(&ok);
        if (!ok || !std::isfinite(days) || days < 0)
            return fail(QStringLiteral("--days needs a number of days"));
        // Fractions work too: 2 days are 150 s and half a day is 37.5 s.
        options.seconds = days * 75.0;
    } else if (parser.isSet(seconds_opt)) {
        options.seconds = parser.value(seconds_opt).toDouble(&ok);
        if (!ok || !std::isfinite(options.seconds) || options.seconds < 0)
            return fail(QStringLiteral("--seconds needs a number of seconds"));
    }
    options.dt = parser.value(dt_opt).toDouble(&ok);
    // Zero must be refused here, because run() divides the seconds by dt to get its number of
    // frames.
    if (!ok || !std::isfinite(options.dt) || options.dt <= 0)
        return fail(QStringLiteral("--dt needs a positive frame length"));
    options.seed = parser.value(seed_opt).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed needs a whole number"));
    // Without --now, ok is still true from the seed check, so the test below passes. The starting
    // clock then differs from run to run; repeating a run exactly calls for the same --now as well
    // as the same seed.
    options.now = parser.isSet(now_opt) ? parser.value(now_opt).toLongLong(&ok) : QDateTime::currentSecsSinceEpoch();
    if (!ok)
        return fail(QStringLiteral("--now needs a Unix time in seconds"));
    if (!Simulator::parse_strategy(parser.value(strategy_opt), &options.strategy))
        return fail(QStringLiteral("--strategy is idle or greedy"));
    options.lang = parser.value(lang_opt);
    if (options.lang != QLatin1String("tr") && options.lang != QLatin1String("en"))
        return fail(QStringLiteral("--lang is tr or en"));
    // Options that were not given yield empty strings, which run() takes to mean no file.
    options.save_file = parser.value(save_opt);
    options.override_file = parser.value(override_opt);
    // Samples stay in memory, one per simulated second, so they are collected only when the CSV or
    // the chart will use them.
    options.record_samples = parser.isSet(csv_opt) || parser.isSet(chart_opt);

    // Fonts need the GUI application, which exists only when a chart is wanted, and have to be
    // installed before chart() draws its text.
    if (wants_chart)
        Fonts::install_application_font();

    Simulator sim(options);
    QString error;
    if (!sim.run(&error))
        return fail(error);

    if (parser.isSet(csv_opt)) {
        QFile file(parser.value(csv_opt));
        if (!file.open(QIODevice::WriteOnly) || file.write(sim.csv()) < 0)
            return fail(QStringLiteral("cannot write %1").arg(parser.value(csv_opt)));
    }
    // The format is named outright, so the file is a PNG whatever its extension.
    if (parser.isSet(chart_opt) && !sim.chart().save(parser.value(chart_opt), "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(parser.value(chart_opt)));
    if (parser.isSet(write_save_opt)) {
        QFile file(parser.value(write_save_opt));
        // Serialized from the end state here, since the save sink set in run() merely counts
        // saves. The result can be passed back in through --save.
        const QByteArray save = QJsonDocument(sim.game().serialize_save()).toJson(QJsonDocument::Compact);
        if (!file.open(QIODevice::WriteOnly) || file.write(save) != save.size())
            return fail(QStringLiteral("cannot write %1").arg(parser.value(write_save_opt)));
    }

    if (parser.isSet(write_code_opt)) {
        QFile file(parser.value(write_code_opt));
        const QByteArray code = (SaveCode::encode(sim.game().serialize_save()) + QLatin1Char('\n')).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(code) != code.size())
            return fail(QStringLiteral("cannot write %1").arg(parser.value(write_code_opt)));
    }

    // Printed after the files, so a failed write ends the program with nothing on stdout.
    QTextStream out(stdout);
    if (parser.isSet(json_opt)) {
        out << QJsonDocument(sim.summary()).toJson(QJsonDocument::Compact) << '\n';
    } else {
        const QJsonObject s = sim.summary();
        // QJsonObject iterates in key order, so the lines come out alphabetically. The detour
        // through QVariant is needed because QJsonValue::toString() gives an empty string for
        // numbers.
        for (auto it = s.begin(); it != s.end(); ++it)
            out << it.key() << ": " << it.value().toVariant().toString() << '\n';
    }
    // Follows the summary in both forms; with --json the object is therefore the first line and
    // the tables come after it.
    if (parser.isSet(report_opt))
        out << sim.report();
    return 0;
}
