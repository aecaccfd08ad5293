export * from "./ipc";
export * from "./types";
export * from "./commands";
export * from "./events";
export * from "./shell";
