// The synchronous path and the choice of the pipeline.
#include "recordio/file_output.h"

#include "recordio/format_walk.h"
#include "recordio/pipeline.h"
#include "runtime/runtime_error.h"

namespace floodeval::recordio {
namespace {

PipelineRule rule;

class SynchronousOutput final : public FileOutput {
 public:
  void write(UnitRecord& unit, StaticLayout layout, TransferList list) override {
    if (!unit.pipeline_considered && unit.blocks_out >= rule.after_blocks) {
      unit.pipeline_considered = true;
      if (FileOutput* pipeline = pipeline_for(unit, rule)) {
        unit.output = pipeline;
        pipeline->write(unit, layout, list);
        return;
      }
    }
    form_statement_here(unit, layout, list);
  }

  void block_full(UnitRecord& unit) override {
    if (unit.memory != nullptr) {
      if (unit.memory->report != nullptr) unit.memory->report->append(unit.buffer.data(), file_buffer_size);
      ++unit.blocks_out;
      return;
    }
    const platform::WriteFailure failure =
        platform::write_block(unit.handle, unit.buffer.data(), file_buffer_size);
    if (failure != platform::WriteFailure::none) raise_write_failure(failure);
    ++unit.blocks_out;
  }

  // Everything is written when it is formed.
  void settle() override {}
};

SynchronousOutput synchronous;

}  // namespace

FileOutput& synchronous_output() { return synchronous; }

void form_statement_here(UnitRecord& unit, StaticLayout layout, TransferList list) {
  if (const auto error = form_output_records(layout.program(), list, RecordsToUnit{unit})) {
    runtime::raise_run_time_error(*error);
  }
}

void settle_output() {
  if (FileOutput* pipeline = pipeline_in_use()) pipeline->settle();
}

bool pipeline_pays(const PipelineRule& with, bool regular_file, int processors, int others_running) {
  return regular_file && processors >= with.min_processors &&
         processors - others_running >= with.min_idle_processors;
}

void set_pipeline_rule(const PipelineRule& with) { rule = with; }

}  // namespace floodeval::recordio
