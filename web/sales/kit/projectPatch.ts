// The project part of a save body, kept apart from the select so rule files need no screen code.

/** The chosen id; null to clear one on an edit; nothing on a new entry without one. */
export function projectPatch(projectId: string | null | undefined, editing: boolean): { contractProjectId?: string | null } {
  if (projectId) return { contractProjectId: projectId };
  return editing ? { contractProjectId: null } : {};
}
