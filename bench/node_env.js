// zolt_engine_run in node: the program's environment takes ZOLT_KERNEL from node's.
Module["preRun"] = [() => {
  if (process.env.ZOLT_KERNEL !== undefined) ENV["ZOLT_KERNEL"] = process.env.ZOLT_KERNEL;
}];
