#include "shell/TaskEdit.h"

#include "core/App.h"
#include "core/FileUtils.h"
#include "model/Task.h"
#include "support/TestHome.h"

#include <memory>

namespace arvelo {
namespace {

class TaskEditing : public test::TestHome {
protected:
    void SetUp() override
    {
        TestHome::SetUp();
        app = std::make_unique<TAVApp>();
    }
    void TearDown() override
    {
        app.reset();
        TestHome::TearDown();
    }

    // A task as "Create New Task" receives it for an address.
    std::unique_ptr<TAVTask> NewTask(const std::string &address)
    {
        std::string folder = app->TasksFolder() + app->LastCategory() + "/";
        auto task = std::make_unique<TAVTask>();
        task->taskName = TAVTask::DefaultTaskName(folder, address);
        task->taskFile = folder + task->taskName + ".avt";
        task->category = app->LastCategory();
        task->url = address;
        task->intranetMode = true;
        task->destination = app->LocalIntranetFolder();
        task->profile = ProfileByName(app->ProfilesFolder(), kCustomProfile);
        return task;
    }

    // A saved task of a category, as the task manager reads it.
    std::unique_ptr<TAVTask> SavedTask(const std::string &category, const std::string &name,
                                       const std::string &state = {})
    {
        auto task = std::make_unique<TAVTask>();
        task->taskName = name;
        task->category = category;
        task->taskFile = TTaskEdit::TaskFileFor(category, name);
        task->url = "http://www.site.example/" + name + "/";
        task->destination = Home() + "My Intranet/";
        task->intranetMode = true;
        task->Save();
        if (!state.empty())
            WriteFile("Tasks/" + category + "/" + name + ".dwn", state);
        auto loaded = std::make_unique<TAVTask>();
        loaded->taskFile = task->taskFile;
        loaded->Load();
        return loaded;
    }

    std::unique_ptr<TAVApp> app;
};

TEST_F(TaskEditing, ANewTaskFollowsItsAddressAndSavesWhatTheControlsHold)
{
    WriteFile("Tasks/General/site.avt", "[Task]\r\n");
    WriteFile("Downloads/site.zip", "PK");
    WriteFile("Downloads/site(0).zip", "PK");
    auto task = NewTask("http://www.site.example/");
    TTaskEdit edit(*task, TTaskEditTitle::kCreate);
    TTaskForm form = edit.Load();
    EXPECT_EQ(form.category, "General");
    // Rules never read from a file show the editor's starting states.
    EXPECT_EQ(form.rules.depth, -1);
    EXPECT_EQ(form.rules.pageLocation, locStartDirectory);
    EXPECT_EQ(form.rules.resourceLocation, locStartSite);
    EXPECT_EQ(form.rules.aggressiveParser, 0);
    EXPECT_EQ(form.schedule, TScheduleChoice::kNone);

    // Typed without a scheme: name and zip file follow, unique in their folders.
    form.url = "www.site.example/docs/";
    edit.FollowAddress(form);
    EXPECT_EQ(form.name, "site(0)");
    EXPECT_EQ(form.zipFile, Home() + "Downloads/site(1).zip") << "unique in its own folder";

    form.rules.depth = 1;
    form.rules.fileTypes = {".html"};
    ASSERT_FALSE(edit.Validate(form));
    EXPECT_EQ(form.url, "http://www.site.example/docs/");
    std::string error;
    ASSERT_TRUE(edit.Apply(form, error)) << error;

    TAVTask saved;
    saved.taskFile = Path("Tasks/General/site(0).avt");
    saved.Load();
    EXPECT_EQ(saved.url, "http://www.site.example/docs/");
    EXPECT_EQ(saved.status.load(), tsUnscheduled);
    EXPECT_TRUE(saved.schedule.empty());
    EXPECT_TRUE(saved.intranetMode);
    EXPECT_EQ(saved.destination, app->LocalIntranetFolder());
    EXPECT_EQ(saved.profile.depth, 1);
    EXPECT_EQ(saved.profile.fileTypes, StringList{".html"});
    EXPECT_EQ(saved.profile.pageLocation, locStartDirectory);
    EXPECT_EQ(ReadFile("Tasks/General/site.avt"), "[Task]\r\n") << "the other task is untouched";

    // A user name and password typed into the address become the site's.
    form.url = "http://ann:pw%3Ax@www.site.example/docs/";
    edit.FollowAddress(form);
    EXPECT_EQ(form.name.find("ann"), std::string::npos) << form.name;
    ASSERT_FALSE(edit.Validate(form));
    EXPECT_EQ(form.url, "http://www.site.example/docs/");
    EXPECT_TRUE(form.needsPassword);
    EXPECT_EQ(form.userName, "ann");
    EXPECT_EQ(form.password, "pw:x");
}

TEST_F(TaskEditing, EachBadInputIsRefusedWithItsMessageAndNothingWritten)
{
    const std::string zipHint = "A valid Zip filename is required.\nHint:  Arvelo requires the full path and filename.";
    const std::string folderHint =
        "A valid Intranet Folder is required.\nHint:  Arvelo requires the full path to the Intranet Folder.";
    struct Case {
        const char *what;
        std::function<void(TTaskForm &)> change;
        TTaskFormProblem::Kind kind;
        std::string text, control;
    } cases[] = {
        {"another scheme", [](TTaskForm &f) { f.url = "ftp://www.site.example/"; }, TTaskFormProblem::kError,
         "A valid Internet address (URL) is required", "cmbURL"},
        {"empty name", [](TTaskForm &f) { f.name = "  "; }, TTaskFormProblem::kError,
         "A name for this Arvelo task is required.", "edTaskName"},
        {"name with a slash", [](TTaskForm &f) { f.name = "../elsewhere"; }, TTaskFormProblem::kError,
         ForbiddenNameText(), "edTaskName"},
        {"name ..", [](TTaskForm &f) { f.name = ".."; }, TTaskFormProblem::kError, ForbiddenNameText(),
         "edTaskName"},
        {"category ..", [](TTaskForm &f) { f.category = ".."; }, TTaskFormProblem::kError, ForbiddenNameText(),
         "cmbTaskCategory"},
        {"category with a slash", [](TTaskForm &f) { f.category = "a/b"; }, TTaskFormProblem::kError,
         ForbiddenNameText(), "cmbTaskCategory"},
        {"zip file .zip", [&](TTaskForm &f) { f.intranet = false, f.zipFile = Home() + ".zip"; },
         TTaskFormProblem::kWarning, zipHint, "edFileName"},
        {"zip file without a folder", [](TTaskForm &f) { f.intranet = false, f.zipFile = "site.zip"; },
         TTaskFormProblem::kWarning, zipHint, "edFileName"},
        {"zip file that is a folder", [&](TTaskForm &f) { f.intranet = false, f.zipFile = Home() + "Downloads/"; },
         TTaskFormProblem::kWarning, zipHint, "edFileName"},
        {"relative intranet folder", [](TTaskForm &f) { f.intranetFolder = "My Intranet/"; },
         TTaskFormProblem::kWarning, folderHint, "edIntranetFolder"},
        {"empty intranet folder", [](TTaskForm &f) { f.intranetFolder = ""; }, TTaskFormProblem::kWarning,
         folderHint, "edIntranetFolder"},
    };
    auto task = NewTask("http://www.site.example/");
    TTaskEdit edit(*task, TTaskEditTitle::kCreate);
    const std::vector<std::string> before = test::FilesUnder(Home());
    for (const Case &c : cases) {
        TTaskForm form = edit.Load();
        c.change(form);
        TTaskFormProblem problem = edit.Validate(form);
        EXPECT_EQ(problem.kind, c.kind) << c.what;
        EXPECT_EQ(problem.text, c.text) << c.what;
        EXPECT_EQ(problem.control, c.control) << c.what;
    }
    EXPECT_EQ(test::FilesUnder(Home()), before);

    // Corrected in place: a zip file without extension.
    TTaskForm form = edit.Load();
    form.intranet = false;
    form.zipFile = Home() + "Sites/site";
    EXPECT_FALSE(edit.Validate(form));
    EXPECT_EQ(form.zipFile, Home() + "Sites/site.zip");
}

TEST_F(TaskEditing, MovingToAnotherCategoryTakesTheStateAndLeavesSameNamedTasksAlone)
{
    // "General" is Last Category; the task lives in "Work", and "General"
    // holds a task of the same name.
    auto other = SavedTask("General", "docs", "other state");
    const std::string otherTask = ReadFile("Tasks/General/docs.avt");
    auto task = SavedTask("Work", "docs", "own state");
    TTaskEdit edit(*task, TTaskEditTitle::kEdit);
    TTaskForm form = edit.Load();
    EXPECT_EQ(form.category, "Work");
    form.category = "Archive";
    ASSERT_FALSE(edit.Validate(form));
    std::string error;
    ASSERT_TRUE(edit.Apply(form, error)) << error;

    EXPECT_EQ(ReadFile("Tasks/Archive/docs.dwn"), "own state");
    EXPECT_TRUE(FileExists(Path("Tasks/Archive/docs.avt")));
    EXPECT_FALSE(FileExists(Path("Tasks/Work/docs.avt")));
    EXPECT_FALSE(FileExists(Path("Tasks/Work/docs.dwn")));
    EXPECT_EQ(ReadFile("Tasks/General/docs.avt"), otherTask);
    EXPECT_EQ(ReadFile("Tasks/General/docs.dwn"), "other state");
    EXPECT_EQ(task->taskFile, Path("Tasks/Archive/docs.avt"));

    // A rename in the same category moves both files; onto a taken name it is refused.
    form = edit.Load();
    form.name = "manual";
    ASSERT_FALSE(edit.Validate(form));
    ASSERT_TRUE(edit.Apply(form, error)) << error;
    EXPECT_EQ(ReadFile("Tasks/Archive/manual.dwn"), "own state");
    EXPECT_EQ(test::FilesUnder(Path("Tasks/Archive")), (std::vector<std::string>{"manual.avt", "manual.dwn"}));
    form = edit.Load();
    form.category = "General";
    form.name = "docs";
    TTaskFormProblem problem = edit.Validate(form);
    EXPECT_EQ(problem.kind, TTaskFormProblem::kError);
    EXPECT_EQ(problem.text, RenameFailureText(Path("Tasks/General/docs.avt"), true));
}

TEST_F(TaskEditing, AddingATaskOfATakenNameAsksAndNeverReplacesARunningOne)
{
    auto existing = SavedTask("General", "docs");
    auto added = std::make_unique<TAVTask>();
    added->taskName = "docs";
    added->category = "General";
    added->taskFile = Home() + "elsewhere/docs.avt";
    added->url = "http://www.site.example/";
    added->destination = Home() + "My Intranet/";
    added->intranetMode = true;
    TTaskEdit edit(*added, TTaskEditTitle::kAdd);
    TTaskForm form = edit.Load();

    bool running = true;
    auto isBusy = [&](const std::string &file) { return running && file == existing->taskFile; };
    TTaskFormProblem problem = edit.Validate(form, isBusy);
    EXPECT_EQ(problem.kind, TTaskFormProblem::kError);
    EXPECT_EQ(problem.text, "The task \"docs\" is running and cannot be replaced.");

    running = false;
    problem = edit.Validate(form, isBusy);
    EXPECT_EQ(problem.kind, TTaskFormProblem::kReplaceQuestion);
    EXPECT_EQ(problem.text, "A Task with this name already exists. Do you want to replace it?");
    edit.AcceptReplacement();
    EXPECT_FALSE(edit.Validate(form, isBusy));
    EXPECT_TRUE(edit.Replacing());
}

TEST_F(TaskEditing, ScheduleChoicesSetStatusAndNextRun)
{
    auto task = NewTask("http://www.site.example/");
    TTaskEdit edit(*task, TTaskEditTitle::kCreate);
    std::string error;

    TTaskForm form = edit.Load();
    // Noon the day after tomorrow.
    form.schedule = TScheduleChoice::kAt;
    form.at = ScheduleOnce(TDateTime(static_cast<double>(static_cast<long>(TDateTime::Now().Days())) + 2), TDateTime(0.5));
    ASSERT_TRUE(edit.Apply(form, error)) << error;
    EXPECT_EQ(task->status.load(), tsScheduled);
    EXPECT_EQ(task->schedule, form.at.text);
    EXPECT_EQ(task->nextRun.Days(), form.at.nextRun.Days());
    EXPECT_FALSE(IsDue(*task, TDateTime::Now())) << "due at its time, not at once";
    EXPECT_EQ(edit.Load().schedule, TScheduleChoice::kAt);

    form.schedule = TScheduleChoice::kNow;
    ASSERT_TRUE(edit.Apply(form, error)) << error;
    EXPECT_EQ(task->schedule, "Now");
    EXPECT_EQ(task->status.load(), tsScheduled);

    form.schedule = TScheduleChoice::kNone;
    form.needsPassword = true;
    form.userName = "me";
    form.password = "secret";
    form.intranet = false;
    form.zipFile = Home() + "Downloads/site.zip";
    ASSERT_TRUE(edit.Apply(form, error)) << error;
    EXPECT_EQ(task->status.load(), tsUnscheduled);
    EXPECT_TRUE(task->schedule.empty());
    EXPECT_EQ(task->userName, "me");
    EXPECT_FALSE(task->intranetMode);
    EXPECT_EQ(task->destination, Home() + "Downloads/site.zip");
    form.needsPassword = false;
    form.intranet = true;
    form.intranetFolder = Home() + "Sites";
    ASSERT_TRUE(edit.Apply(form, error)) << error;
    EXPECT_TRUE(task->userName.empty() && task->password.empty());
    EXPECT_EQ(task->destination, Home() + "Sites/");
}

TEST_F(TaskEditing, ASaveThatFailsLeavesTheTaskAsItWas)
{
    auto task = SavedTask("Work", "docs", "own state");
    TTaskEdit edit(*task, TTaskEditTitle::kEdit);
    TTaskForm form = edit.Load();
    // A file where the new category's folder would go.
    WriteFile("Tasks/Blocked", "not a folder");
    form.category = "Blocked";
    form.url = "http://other.example/";
    ASSERT_FALSE(edit.Validate(form));
    std::string error;
    EXPECT_FALSE(edit.Apply(form, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(task->taskFile, Path("Tasks/Work/docs.avt"));
    EXPECT_EQ(task->url, "http://www.site.example/docs/");
    EXPECT_EQ(ReadFile("Tasks/Work/docs.dwn"), "own state");
    EXPECT_TRUE(FileExists(Path("Tasks/Work/docs.avt")));
}

} // namespace
} // namespace arvelo
