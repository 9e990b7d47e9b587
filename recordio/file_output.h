// The seam of a file unit's output: the records of its write statements
// are formed and leave in blocks of 1024 bytes either on the run's own
// thread (the synchronous path) or through the pipeline, a statement
// former and a block writer on two threads of their own. Nothing outside
// the pipeline's files (pipeline.*, write_queue.*, block_writer.*,
// work_thread.cpp, handover_ring.h) knows that threads exist; work the
// run hands off its thread goes through handed_work.h.
//
// Counters: each ring between two threads has two counters, and each side
// stores only its own: the producer the slots handed over, the consumer
// the slots consumed. The run produces statements and the former consumes
// them; whoever forms a unit's records produces its blocks, and the
// writer consumes them. A held failure is stored by the thread that met
// it and cleared by the run when it raises it.
//
// Producer role: the blocks of a unit are produced by the run until it
// hands over its first statement, then by the former, and by the run
// again only after a settle, with both rings drained (a list too long for
// a queue record is formed that way). The role passes at no other time.
//
// Settle rule: before anything the run shows or could be seen by (a
// report, the stop message, a prompt, a connection, a device transfer, a
// read of a file it has written, the close of a unit), it calls
// settle_output(): everything handed on is then formed and written, and a
// failure met there is raised as if it had happened just now. A failure
// already known is also raised at the next write statement to a file, so
// a full disk stops the run there.
#pragma once

#include "recordio/statements.h"
#include "recordio/unit_table.h"

namespace floodeval::recordio {

class FileOutput {
 public:
  // A write statement to `unit`, a file unit whose cut is done.
  virtual void write(UnitRecord& unit, StaticLayout layout, TransferList list) = 0;
  // `unit`'s buffer holds a full block and its position is back at 0:
  // write the block out, or hand it on. Called by the unit's producer.
  virtual void block_full(UnitRecord& unit) = 0;
  // Returns once everything handed on is formed and written; raises the
  // failure met there, if any.
  virtual void settle() = 0;

 protected:
  ~FileOutput() = default;
};

// The run forms each record and writes each block itself.
FileOutput& synchronous_output();

// Forms a statement's records on the run's thread, through the unit's
// output for its blocks; an element its data item cannot take is raised.
void form_statement_here(UnitRecord& unit, StaticLayout layout, TransferList list);

// The settle rule's one call.
void settle_output();

// When the pipeline pays: a report to a regular file, at least
// `min_processors` in the process's affinity mask, of which at least
// `min_idle_processors` are not taken by other running threads (for the
// former and the writer), and a report that has reached `after_blocks`
// blocks on the synchronous path. The rule is weighed once, there. Until
// then, and wherever it does not pay or its threads cannot be started,
// the unit stays on the synchronous path.
struct PipelineRule {
  int min_processors = 3;
  int min_idle_processors = 2;
  int after_blocks = 256;
};
// `others_running`: the threads of the system running or ready to run,
// the caller not counted.
bool pipeline_pays(const PipelineRule& rule, bool regular_file, int processors, int others_running);

// A seam for tests: the rule the run follows (the default above).
void set_pipeline_rule(const PipelineRule& rule);

}  // namespace floodeval::recordio
