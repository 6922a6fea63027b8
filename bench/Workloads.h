// The models of the suite's workloads: a whole project's schema (every table the triggers bind,
// bench/project-schema.json) filled with the records one workload edits. Filling raises no
// handler: the plug-in, when a run wants it, is attached after the records are in.
#pragma once

#include <QString>
#include <vector>

#include "vel/vel.h"

namespace zorbench {

// The project's schema with no records but its options (estimate type 1) and trade summaries.
VelModel emptyProject();

// Attaches every trigger of the plug-in to the model, as a host has them. The plug-in is loaded
// once and never unloaded, so that models may outlive any one run.
void attachAll(const VelModel& model);

// The rule a workload measures, and the trigger that implements it.
enum class Rule {
    ZeroFlag,        // the zero-quantity flag of bill items
    TradeSummary,    // a title's trade summary passed down its subtree
    FreshId,         // a fresh identifier for an inserted bill item
    EvaluationRate,  // a market rate passed to the resources of its material for evaluation
    Lock,            // a title's lock passed down its subtree
};

// Attaches only the trigger of the rule, alone: the plug-in's own code, linked in, with
// instances that live as long as the program.
void attachRule(const VelModel& model, Rule rule);

// Bill items under `titles` top-level titles, `items` in all, spread evenly; quantity 1.
struct BillItems {
    VelModel model;
    VelTable titles, items;
    std::vector<VelRecord> records;  // the items, in table order
};
BillItems billItems(int items, int titles);

// A tree of bill item titles: one top-level title, each title `fanout` children, `depth` levels
// below the top (the top-level title is level 0). Records in breadth-first order.
struct TitleTree {
    VelModel model;
    VelTable titles;
    std::vector<VelRecord> records;
    std::vector<VelRecord> level(int depth) const;
    int fanout = 0;
};
TitleTree titleTree(int depth, int fanout);

// Materials for evaluation of `rows` detail rows each, naming resources of their own with unit
// factors 1 or 1000; the last resource of each group has its market rate locked.
struct Materials {
    VelModel model;
    VelTable resources;
    std::vector<VelRecord> changed;  // the first resource of each group
};
Materials materials(int groups, int rows);

}  // namespace zorbench
