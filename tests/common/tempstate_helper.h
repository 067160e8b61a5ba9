// SPDX-License-Identifier: MIT
#pragma once
// The program's state for one test, its files (settings, database) in a
// temporary folder of its own. Header only.
//
//   TempState state_;                        // a member of the test
//   void init() { QVERIFY(state_.make()); }  // fresh for every test function
//   void cleanup() { state_.drop(); }
//   MainWindow w(*state_, ...); state_->settings ...

#include "state/appstate.h"
#include "state/paths.h"

#include <QTemporaryDir>

#include <memory>

class TempState {
public:
    // A new folder and a new state pointing at it; false when the folder
    // cannot be made.
    bool make() {
        drop();
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid()) return false;
        state_ = std::make_unique<AppState>();
        state_->paths = Paths::fromDirectory(dir_->path());
        return true;
    }
    // The state first, then its folder.
    void drop() {
        state_.reset();
        dir_.reset();
    }

    AppState& operator*() const { return *state_; }
    AppState* operator->() const { return state_.get(); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};
