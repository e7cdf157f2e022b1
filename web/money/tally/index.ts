// The Tally export's files and the archive that carries several at once.
export * from './tallyFiles';
