#include "tools/BatchRender.h"

#include "platform/core/cstring.h"
#include "psd/LoadResult.h"
#include "psd/PsdDocument.h"
#include "tools/ConverterLoad.h"
#include "tools/PictureOutput.h"
#include "tools/RenderCommand.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr const char* kProgram = "quarnel-render";

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct FileTask {
    std::string strInput;
    std::string strOutput;
    std::size_t nEarlierSameName = kNone; // the last input before with the same output name
    std::size_t nLaterSameName = kNone;   // the first input after it
};

struct FileOutcome {
    bool bDone = false;
    bool bWritten = false;
    std::string strLine;  // the load line
    std::string strError; // why nothing was written
    std::string strWarning;
};

std::vector<FileTask> PlanTasks(const RenderOptions& options, OutputFormat format)
{
    const std::filesystem::path folder(options.strOutputFolder);
    const char* extension = format == OutputFormat::Bmp ? ".bmp" : ".png";
    std::map<std::string, std::size_t> lastOfName;
    std::vector<FileTask> tasks;
    for (const std::string& input : options.inputs) {
        FileTask task;
        task.strInput = input;
        task.strOutput = (folder / (std::filesystem::path(input).stem().string() + extension)).string();
        const auto [last, isNew] = lastOfName.emplace(task.strOutput, tasks.size());
        if (!isNew) {
            task.nEarlierSameName = last->second;
            tasks[last->second].nLaterSameName = tasks.size();
            last->second = tasks.size();
        }
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Inputs that share an output name give it to the first of them that
// loads: each waits for the one before it to know whether the name is
// still free. Earlier inputs are always taken up first, so the wait ends.
class OutputNames {
public:
    explicit OutputNames(std::size_t count) : m_owners(count), m_decided(count, false) {}

    // The input that took the name before task, or empty.
    std::string EarlierOwner(const FileTask& task)
    {
        if (task.nEarlierSameName == kNone)
            return {};
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_decided[task.nEarlierSameName]; });
        return m_owners[task.nEarlierSameName];
    }

    // Who has the name once task is done with it; said once per task.
    void Decide(std::size_t task, const std::string& owner)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_decided[task])
            return;
        m_owners[task] = owner;
        m_decided[task] = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_owners; // guarded by m_mutex
    std::vector<bool> m_decided;       // guarded by m_mutex
};

void Convert(const FileTask& task, const std::vector<FileTask>& tasks, std::size_t index, OutputNames& names,
             const OutputSettings& settings, CMemoryBudget& budget, FileOutcome& outcome)
{
    const std::string earlierOwner = names.EarlierOwner(task);
    CPsdDocument document;
    document.m_loadOptions = ConverterLoadOptions(budget, true, settings);
    CConverterLoad load(settings.nSize, &settings);
    const LoadAttempt attempt = load.Load(document, task.strInput);
    const bool loaded = attempt.nCode == LoadResult::kOk;
    names.Decide(index, !earlierOwner.empty() ? earlierOwner : loaded ? task.strInput : std::string());
    const std::string meaning = LoadMeaning(attempt, document);
    outcome.strLine = LoadLine(task.strInput, attempt, meaning);
    if (!loaded) {
        outcome.strError = task.strOutput + " not written: the load failed (" + task.strInput + ": " + meaning + ")";
        if (!earlierOwner.empty())
            outcome.strError += "; " + earlierOwner + " is written there";
        else if (task.nLaterSameName != kNone)
            outcome.strError += "; the name is left to " + tasks[task.nLaterSameName].strInput;
        return;
    }
    if (!earlierOwner.empty()) {
        outcome.strError = task.strOutput + " not written: " + earlierOwner + " is written there";
        return;
    }
    std::string error;
    outcome.bWritten =
        WritePicture(document, load.Picture(document), task.strOutput, settings, error, outcome.strWarning);
    if (!outcome.bWritten)
        outcome.strError = task.strOutput + " not written: " + error;
}

// The workers convert; the calling thread prints each file's lines once it
// and every file before it are done, and keeps the progress line.
class BatchRun {
public:
    BatchRun(std::vector<FileTask> tasks, const OutputSettings& settings, CMemoryBudget& budget)
        : m_tasks(std::move(tasks)), m_outcomes(m_tasks.size()), m_names(m_tasks.size()), m_settings(settings),
          m_budget(budget)
    {
    }

    void Work()
    {
        for (std::size_t i; (i = m_next.fetch_add(1)) < m_tasks.size();) {
            FileOutcome outcome;
            try {
                Convert(m_tasks[i], m_tasks, i, m_names, m_settings, m_budget, outcome);
            } catch (...) {
                outcome.bWritten = false;
                outcome.strError = m_tasks[i].strOutput + " not written: out of memory";
            }
            // A task that failed before it said gives the name on, so that
            // no later one waits for ever.
            m_names.Decide(i, m_names.EarlierOwner(m_tasks[i]));
            outcome.bDone = true;
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_outcomes[i] = std::move(outcome);
            ++m_nDone;
            m_changed.notify_one();
        }
    }

    // Returns true when every file was written.
    bool Report(const RenderOptions& options, std::ostream& out, std::ostream& err, bool bProgress)
    {
        bool allWritten = true;
        std::size_t printed = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (printed < m_tasks.size()) {
            m_changed.wait(lock, [&] { return m_outcomes[printed].bDone; });
            if (bProgress)
                err << "\r\033[K" << std::flush;
            for (; printed < m_tasks.size() && m_outcomes[printed].bDone; ++printed) {
                const FileOutcome& outcome = m_outcomes[printed];
                allWritten = allWritten && outcome.bWritten;
                if (!options.bQuiet)
                    out << outcome.strLine << "\n" << std::flush;
                if (!outcome.strWarning.empty() && !options.bQuiet)
                    err << kProgram << ": warning: " << outcome.strWarning << "\n";
                if (!outcome.strError.empty())
                    err << kProgram << ": " << outcome.strError << "\n";
            }
            if (bProgress && printed < m_tasks.size())
                err << "[" << m_nDone << "/" << m_tasks.size() << "] converting..." << std::flush;
        }
        return allWritten;
    }

private:
    std::vector<FileTask> m_tasks;
    std::vector<FileOutcome> m_outcomes; // guarded by m_mutex
    OutputNames m_names;
    OutputSettings m_settings;
    CMemoryBudget& m_budget;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nDone = 0; // guarded by m_mutex
};

bool IsFolder(const std::string& path, std::string& problem)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        problem = errno == ENOENT ? "the folder " + path + " does not exist"
                                  : "cannot look at the folder " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode))
        problem = path + " is not a folder";
    return S_ISDIR(status.st_mode);
}

} // namespace

int RenderBatch(const RenderOptions& options, CMemoryBudget& budget, std::ostream& out, std::ostream& err,
                bool bProgress)
{
    if (std::string problem; !IsFolder(options.strOutputFolder, problem)) {
        err << kProgram << ": " << problem << "\n";
        return RenderExit::kFailed;
    }
    const unsigned processors = ProcessorCount();
    const std::size_t jobs = std::min<std::size_t>(
        options.nJobs > 0 ? static_cast<std::size_t>(options.nJobs) : processors, options.inputs.size());
    OutputSettings settings = OutputSettingsOf(options);
    // Threads left over by the files go to filtering each file's rows.
    settings.nThreads = std::max<unsigned>(1, processors / static_cast<unsigned>(jobs));

    BatchRun run(PlanTasks(options, settings.format), settings, budget);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < jobs; ++i) {
        try {
            workers.emplace_back(&BatchRun::Work, &run);
        } catch (const std::system_error&) {
            break; // fewer files at once, as many as there are threads
        }
    }
    // The calling thread reports while the workers convert; when no thread
    // could be started it converts everything first.
    if (workers.empty())
        run.Work();
    const bool allWritten = run.Report(options, out, err, bProgress);
    for (std::thread& worker : workers)
        worker.join();
    return allWritten ? RenderExit::kWritten : RenderExit::kFailed;
}
